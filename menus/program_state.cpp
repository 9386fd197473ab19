#include "menus/program_state.h"

namespace tarvex {

void SetStartingValues(ProgramState& ps) {
    ps.download.port.portName = "COM1:";
    ps.download.port.baudText = "19200";
    ps.menu.quitRequested = false;
}

}  // namespace tarvex

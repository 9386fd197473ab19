/*
 * Sets the port name, baud text and quit flag in place.
 */
#include "state/program_state.h"

namespace tarvex {

void SetStartingValues(ProgramState& ps) {
    ps.portName = "COM1:";
    ps.baudText = "19200";
    ps.quitRequested = 0;
}

}  // namespace tarvex

/*
 * Sets the port and clears the quit flag that ends the menu loop.
 */
#include "menus/program_state.h"

namespace tarvex {

void SetStartingValues(ProgramState& ps) {
    ps.download.UsePort("COM1:", "19200");
    ps.menu.quitRequested = false;
}

}  // namespace tarvex

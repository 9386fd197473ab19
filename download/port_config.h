// The port settings file "TARVEX.CFG" and the menu that changes it.
#pragma once

namespace tarvex {

struct ProgramState;

void ReadPortConfig(ProgramState& ps);
void ConfigureComPort(ProgramState& ps);

}  // namespace tarvex

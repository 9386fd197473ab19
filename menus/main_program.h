// The program's start, its main menu and its end.
#pragma once

#include <string>

namespace tarvex {

struct ProgramState;

// Sets up the shared values, runs the first download, then the main menu until Esc or
// "End Program"; ends by throwing ProgramEnd (exit status 0 after "End of Program").
[[noreturn]] void MainProgram(ProgramState& ps);

// De-compresses the data file on the program's screen, files and failure handler, starting
// from and leaving what the runs keep in decompressMemory.
void DeCompressDataFile(ProgramState& ps, const std::string& dataFileName);

// One pass of the main loop: draws the menu, waits for a key and acts on it.
void RunMainMenuOnce(ProgramState& ps);

}  // namespace tarvex

// The program's one failure handler.
#pragma once

#include <cstdint>
#include <string>

namespace tarvex {

struct ProgramState;

// Thrown when the handler ends the program; caught once, in main, which closes every file and
// the serial port, restores the terminal and leaves `lastMessage` readable in it.
struct ProgramEnd {
    int exitStatus;
    std::string lastMessage;
};

// Acts on one failure code: returns when the caller is to go on with its next step, or throws
// ProgramEnd. `location` names the failing operation in the diagnostic line.
void HandleError(ProgramState& ps, std::uint16_t code, int location);

// For the callers of platform operations: true when code is 0; otherwise hands the code to
// HandleError and, if that returns, false (the rest of the failed step is skipped).
bool Succeeded(ProgramState& ps, std::uint16_t code, int location);

// Ends the program normally: closes every file and the serial port (exit status 0).
[[noreturn]] void EndProgram(ProgramState& ps, int exitStatus, std::string lastMessage);

}  // namespace tarvex

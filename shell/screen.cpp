#include "shell/screen.h"

#include "shell/title.h"

namespace tarvex {

void ShowTitle(ProgramState& ps) {
    ShowTitle(ps.console());
}

void ShowStatus(ProgramState& ps, const std::string& message) {
    Console& console = ps.console();
    console.MoveCursor(ps.screenRows - 2, 1);
    console.WriteLine(std::string(69, ' '));
    console.MoveCursor(ps.screenRows - 2, 1);
    console.WriteLine(message);
}

void ReadKey(ProgramState& ps) {
    ps.keyCode = ps.console().ReadKeyCode(0);
}

void WaitForKey(ProgramState& ps) {
    ps.keyCode = WaitForKey(ps.console());
}

}  // namespace tarvex

#include "shell/screen.h"

namespace tarvex {

namespace {
// How long a waiting caller sleeps between two polls of the keyboard.
constexpr int kKeyWaitMs = 100;
}  // namespace

void ShowTitle(ProgramState& ps) {
    Console& console = ps.console();
    console.Clear();
    console.MoveCursor(1, 1);
    console.WriteLine(
        "\xCD\xCD"
        "Tarvex " +
        ps.versionText + "  Engine Monitor Download and De-Compress Utility");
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
    ReadKey(ps);
    while (ps.keyCode == 0) {
        ps.keyCode = ps.console().ReadKeyCode(kKeyWaitMs);
    }
}

}  // namespace tarvex

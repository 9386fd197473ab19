#include "shell/screen.h"

#include <algorithm>

namespace tarvex {

namespace {
// How long a waiting caller sleeps between two polls of the keyboard.
constexpr int kKeyWaitMs = 100;
constexpr int kMostKeysDroppedAtOnce = 64;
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
    // The whole row is blanked and a longer text cut at its end: a text run on would wrap onto
    // the row below, and a blanked part narrower than the row leaves the tail of an earlier one.
    console.MoveCursor(ps.screenRows - 2, 1);
    console.WriteLine(std::string(kScreenColumns, ' '));
    console.MoveCursor(ps.screenRows - 2, 1);
    console.WriteLine(std::string_view(message).substr(0, kScreenColumns));
}

void ReadKey(ProgramState& ps) {
    ps.keyCode = ps.console().ReadKeyCode(0);
}

void DiscardTypedKeys(ProgramState& ps) {
    // Bounded, so that a keyboard that never runs dry (the converter's answers every poll)
    // cannot hold a pause for ever; the next wake takes the rest.
    for (int dropped = 0; dropped < kMostKeysDroppedAtOnce; ++dropped) {
        ReadKey(ps);
        if (ps.keyCode == 0) return;
    }
    ps.keyCode = 0;
}

void PauseDiscardingKeys(ProgramState& ps, int ms) {
    const std::int64_t deadline = ps.clock().MonotonicMs() + ms;
    for (std::int64_t now = ps.clock().MonotonicMs(); now < deadline;
         now = ps.clock().MonotonicMs()) {
        ps.waiter().WaitForInput(
            static_cast<int>(std::min<std::int64_t>(deadline - now, kKeyWaitMs)));
        DiscardTypedKeys(ps);
    }
}

void WaitForKey(ProgramState& ps) {
    ReadKey(ps);
    while (ps.keyCode == 0) {
        ps.keyCode = ps.console().ReadKeyCode(kKeyWaitMs);
    }
}

}  // namespace tarvex

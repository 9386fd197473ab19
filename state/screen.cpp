#include "state/screen.h"

#include <algorithm>

#include "common/title.h"

namespace tarvex {

namespace {
// How long a pause waits at most before it drops the keys typed meanwhile.
constexpr int kKeyWaitMs = 100;
constexpr int kMostKeysDroppedAtOnce = 64;
}  // namespace

void ShowTitle(ProgramState& ps) {
    ShowTitle(ps.console());
}

void ShowStatus(ProgramState& ps, const std::string& message) {
    ShowStatus(ps.console(), message);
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
    ps.keyCode = WaitForKey(ps.console());
}

}  // namespace tarvex

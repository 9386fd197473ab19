#include "state/screen.h"

#include <algorithm>

#include "common/title.h"
#include "state/session.h"

namespace tarvex {

namespace {
// How long a pause waits at most before it drops the keys typed meanwhile.
constexpr int kKeyWaitMs = 100;
constexpr int kMostKeysDroppedAtOnce = 64;
}  // namespace

void ShowTitle(Session& session) {
    ShowTitle(session.console());
}

void ShowStatus(Session& session, const std::string& message) {
    ShowStatus(session.console(), message);
}

std::uint16_t ReadKey(Session& session) {
    return session.console().ReadKeyCode(0);
}

void DiscardTypedKeys(Session& session) {
    // Bounded, so that a keyboard that never runs dry (the converter's answers every poll)
    // cannot hold a pause for ever; the next wake takes the rest.
    for (int dropped = 0; dropped < kMostKeysDroppedAtOnce; ++dropped) {
        if (ReadKey(session) == 0) return;
    }
}

void PauseDiscardingKeys(Session& session, int ms) {
    const std::int64_t deadline = session.clock().MonotonicMs() + ms;
    for (std::int64_t now = session.clock().MonotonicMs(); now < deadline;
         now = session.clock().MonotonicMs()) {
        session.waiter().WaitForInput(
            static_cast<int>(std::min<std::int64_t>(deadline - now, kKeyWaitMs)));
        DiscardTypedKeys(session);
    }
}

std::uint16_t WaitForKey(Session& session) {
    return WaitForKey(session.console());
}

}  // namespace tarvex

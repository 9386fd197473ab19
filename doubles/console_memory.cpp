/*
 * Stands in for screen and keyboard: a wait for a key first records the screen, then takes the
 * next scripted key that is due.
 */
#include "doubles/console_memory.h"

namespace tarvex {

void MemoryConsole::PresentNow() {
    std::string screen;
    for (int row = 1; row <= kScreenRows; ++row) screen += RowText(row) + "\n";
    if (drawn.empty() || drawn.back() != screen) drawn.push_back(std::move(screen));
}

std::uint16_t MemoryConsole::ReadKeyCode(int waitMs) {
    if (waitMs > 0) PresentNow();
    if (keys_.empty()) {
        if (waitMs > 0) throw ScriptExhausted{};
        return 0;
    }
    if (clock_ != nullptr && keys_.front().atMs > clock_->MonotonicMs()) {
        // The whole wait passes even if the key falls due during it, so the next call returns that
        // key.
        if (waitMs > 0) clock_->AdvanceMs(waitMs);
        return 0;
    }
    std::uint16_t code = keys_.front().code;
    keys_.pop_front();
    return code;
}

}  // namespace tarvex

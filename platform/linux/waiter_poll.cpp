#include "platform/linux/waiter_poll.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace tarvex {

void PollForInput(SignalWatch& signals, int serialFd, int timeoutMs) {
    pollfd fds[3] = {
        {STDIN_FILENO, POLLIN, 0}, {signals.Descriptor(), POLLIN, 0}, {serialFd, POLLIN, 0}};
    // A negative descriptor is skipped by poll itself. A pending signal keeps the signal
    // descriptor readable, so the poll answers it at once and it is read only then.
    int ready = ::poll(fds, 3, timeoutMs < 0 ? 0 : timeoutMs);
    if (ready > 0 && fds[1].revents != 0) signals.ThrowIfPending();
    if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        throw InterruptRequested{SIGHUP};
    }
    // EINTR (a resize, say) just ends the wait early, which callers allow for.
}

void PollWaiter::Sleep(int ms) {
    if (console_ != nullptr) console_->PresentNow();
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return;
        pollfd watch{signals_.Descriptor(), POLLIN, 0};
        ::poll(&watch, 1, static_cast<int>(left.count()) + 1);
        signals_.ThrowIfPending();
    }
}

void PollWaiter::WaitForKeys(int timeoutMs) {
    // Waits that let bytes gather are themselves longer than the redraw interval: drawing at
    // their start keeps to it, and the wait is not cut short to draw.
    if (console_ != nullptr) console_->PresentNow();
    PollForInput(signals_, -1, timeoutMs);
}

void PollWaiter::WaitForInput(int timeoutMs) {
    // Bytes arriving rewrite the screen far more often than anyone can read it: the wait ends
    // when held-back writes are due instead of drawing them all at once.
    const int due = console_ != nullptr ? console_->PresentWhenDue() : -1;
    PollForInput(signals_, serial_.WaitDescriptor(),
                 due >= 0 ? std::min(timeoutMs, due) : timeoutMs);
}

}  // namespace tarvex

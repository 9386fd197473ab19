/*
 * Blocks in poll() and turns a pending watched signal or a lost standard input into an exception.
 * Both PollWaiter methods present the console first, if there is one; WaitForInput then makes a
 * single PollForInput call, while Sleep polls the signal descriptor alone until its deadline.
 */
#include "platform/waiter_poll.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>

namespace tarvex {

void PollForInput(SignalWatch& signals, int serialFd, int timeoutMs) {
    signals.ThrowIfPending();
    pollfd fds[3] = {
        {STDIN_FILENO, POLLIN, 0}, {signals.Descriptor(), POLLIN, 0}, {serialFd, POLLIN, 0}};
    // A negative descriptor is skipped by poll itself.
    int ready = ::poll(fds, 3, timeoutMs < 0 ? 0 : timeoutMs);
    signals.ThrowIfPending();
    // poll reports these conditions even though only POLLIN was requested.
    if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        throw InterruptRequested{SIGHUP};
    }
    // EINTR (a resize, say) just ends the wait early, which callers allow for.
}

void PollWaiter::Sleep(int ms) {
    if (console_ != nullptr) console_->Present();
    using Clock = std::chrono::steady_clock;
    // Fixed once, so a poll that returns early does not lengthen the sleep.
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // The cast drops the fraction: 9.6 ms left counts as 9 and polls for 10.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return;
        pollfd watch{signals_.Descriptor(), POLLIN, 0};
        ::poll(&watch, 1, static_cast<int>(left.count()) + 1);
        signals_.ThrowIfPending();
    }
}

void PollWaiter::WaitForInput(int timeoutMs) {
    if (console_ != nullptr) console_->Present();
    PollForInput(signals_, serial_.WaitDescriptor(), timeoutMs);
}

}  // namespace tarvex

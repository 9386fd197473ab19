#include "platform/waiter_poll.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace tarvex {

void PollForInput(SignalWatch& signals, int serialFd, int timeoutMs) {
    signals.ThrowIfPending();
    pollfd fds[3] = {
        {STDIN_FILENO, POLLIN, 0}, {signals.Descriptor(), POLLIN, 0}, {serialFd, POLLIN, 0}};
    // A negative descriptor is skipped by poll itself.
    int ready = ::poll(fds, 3, timeoutMs < 0 ? 0 : timeoutMs);
    signals.ThrowIfPending();
    if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        throw InterruptRequested{SIGHUP};
    }
    // EINTR (a resize, say) just ends the wait early, which callers allow for.
}

void PollWaiter::WaitForInput(int timeoutMs) {
    if (console_ != nullptr) console_->Present();
    PollForInput(signals_, serial_.WaitDescriptor(), timeoutMs);
}

}  // namespace tarvex

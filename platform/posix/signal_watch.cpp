#include "platform/posix/signal_watch.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace tarvex {

namespace {
sigset_t WatchedSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}
}  // namespace

SignalWatch::SignalWatch() {
    sigset_t set = WatchedSignals();
    sigprocmask(SIG_BLOCK, &set, nullptr);
    fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

// The signals stay blocked: unblocking them on the way out would let a second Ctrl+C kill the
// program before it has restored the terminal and printed its last message.
SignalWatch::~SignalWatch() {
    if (fd_ >= 0) ::close(fd_);
}

void SignalWatch::ThrowIfPending() {
    if (fd_ < 0) return;
    signalfd_siginfo info{};
    if (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        throw InterruptRequested{static_cast<int>(info.ssi_signo)};
    }
}

}  // namespace tarvex

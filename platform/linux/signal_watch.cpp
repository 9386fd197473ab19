#include "platform/linux/signal_watch.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <array>

namespace tarvex {

namespace {

// Every signal that ends a process by default and is sent rather than caused by the program's
// own instructions: the faults (SIGSEGV, SIGBUS, ...) cannot wait for a check. SIGABRT is here
// for kill -ABRT; abort() unblocks it itself.
constexpr std::array<int, 15> kEndingSignals{
    SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,
    SIGABRT, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,
};
constexpr std::array<int, 4> kStopSignals{SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT};

sigset_t EndingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kEndingSignals) sigaddset(&set, signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
    return set;
}

sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kStopSignals) sigaddset(&set, signal);
    return set;
}

bool IsStop(int signal) {
    return signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU;
}

// Stops the process by the signal, with its default effect for the moment, and returns once
// the process is continued.
void StopBy(int signal) {
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    struct sigaction before {};
    ::sigaction(signal, &stop, &before);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    ::raise(signal);  // pending while blocked: it stops the process as it is unblocked
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::pthread_sigmask(SIG_BLOCK, &one, nullptr);
    ::sigaction(signal, &before, nullptr);
}

// A program continued in the background (bg) would draw over the shell and take its terminal
// modes: it stops again, as a background program that writes to its terminal does.
bool InForeground() {
    const pid_t foreground = ::tcgetpgrp(STDIN_FILENO);
    return foreground < 0 || foreground == ::getpgrp();
}

}  // namespace

SignalWatch::SignalWatch() {
    sigset_t set = EndingSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

// The signals stay blocked: unblocking them on the way out would let a second Ctrl+C kill the
// program before it has restored the terminal and printed its last message.
SignalWatch::~SignalWatch() {
    if (fd_ >= 0) ::close(fd_);
}

void SignalWatch::WatchStops(StopListener* listener) {
    if (fd_ < 0) return;
    sigset_t watched = EndingSignals();
    sigset_t stops = StopSignals();
    if (listener != nullptr) {
        for (int signal : kStopSignals) sigaddset(&watched, signal);
        ::pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    }
    signalfd(fd_, &watched, SFD_NONBLOCK | SFD_CLOEXEC);
    stops_ = listener;
    if (listener == nullptr) ::pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
}

void SignalWatch::ThrowIfPending() {
    if (fd_ < 0) return;
    signalfd_siginfo info{};
    while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        const int signal = static_cast<int>(info.ssi_signo);
        if (stops_ == nullptr || (!IsStop(signal) && signal != SIGCONT)) {
            throw InterruptRequested{signal};
        }
        // A continue after kill -STOP (which nothing can answer) redraws too, in the
        // foreground only.
        if (IsStop(signal) || !InForeground()) {
            stops_->BeforeStop();
            if (IsStop(signal)) StopBy(signal);
            while (!InForeground()) StopBy(SIGTTOU);
        }
        stops_->AfterContinue();
    }
}

}  // namespace tarvex

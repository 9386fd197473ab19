// How a batch program (tarvex-convert) learns that it is asked to stop, the same way on every
// system: it looks between steps and leaves through InterruptRequested, closing its files.
#pragma once

#include <memory>
#include <string>

namespace tarvex {

// A stop request (a signal, Ctrl+C, the console window closing) as the console, the waiter and
// the watches below throw it; `signal` is the signal's number (SIGINT, SIGTERM, ...).
struct InterruptRequested {
    int signal;
};

class InterruptWatch {
  public:
    virtual ~InterruptWatch() = default;
    // Throws InterruptRequested when a stop request is pending.
    virtual void ThrowIfPending() = 0;
};

// Starts watching: SIGINT, SIGTERM and SIGHUP on POSIX systems, Ctrl+C, Ctrl+Break and the
// closing of the console window on Windows. A closed standard output then makes a write fail
// rather than end the process (SIGPIPE is ignored where there is one). Call it before any
// thread is started, so that every thread inherits the blocked signals.
std::unique_ptr<InterruptWatch> WatchInterrupts();

// The signal's name for messages ("Interrupt", "Terminated").
std::string InterruptName(int signal);

}  // namespace tarvex

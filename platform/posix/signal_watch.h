// Ctrl+C, SIGTERM and SIGHUP as something the program's waits notice, not as asynchronous
// handlers: the signals are blocked and read from a signalfd, so ending on one takes the same
// clean way out as any other end (terminal restored, files and serial port closed).
#pragma once

#include "platform/interrupts.h"  // InterruptRequested

namespace tarvex {

class SignalWatch {
  public:
    // Blocks SIGINT, SIGTERM and SIGHUP for the process; create it before the terminal is set up.
    SignalWatch();
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    // Readable while a watched signal is pending (-1 if the signalfd could not be made).
    int Descriptor() const { return fd_; }
    // Throws InterruptRequested when a watched signal is pending.
    void ThrowIfPending();

  private:
    int fd_ = -1;
};

}  // namespace tarvex

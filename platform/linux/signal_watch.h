// The signals that end the program as something the program's waits notice, not as
// asynchronous handlers: the signals are blocked and read from a signalfd, so ending on one
// takes the same clean way out as any other end (terminal restored, files and serial port
// closed, every byte received kept).
#pragma once

#include "platform/interrupts.h"  // InterruptRequested

namespace tarvex {

// What a screen does around a stop of the program (Ctrl+Z, a read or write from the
// background, kill -STOP and kill -CONT): the terminal is the user's while it is stopped.
class StopListener {
  public:
    virtual ~StopListener() = default;
    // Gives the terminal back as it was before the program took it.
    virtual void BeforeStop() = 0;
    // Takes the terminal again and draws the whole screen.
    virtual void AfterContinue() = 0;
};

class SignalWatch {
  public:
    // Blocks for the process every signal whose default is to end it and that can arrive from
    // outside (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGPIPE, ...); create it
    // before the terminal is set up and before any thread is started.
    SignalWatch();
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    // Readable while a watched signal is pending (-1 if the signalfd could not be made).
    int Descriptor() const { return fd_; }
    // Throws InterruptRequested when a signal that ends the program is pending. A pending stop
    // is answered here: the listener gives the terminal back, the program stops, and once it
    // is continued in the foreground the listener takes the terminal again.
    void ThrowIfPending();
    // Watches the stop signals and SIGCONT for the listener; null gives them back their
    // default effect (any that is pending then stops the program at once).
    void WatchStops(StopListener* listener);

  private:
    int fd_ = -1;
    StopListener* stops_ = nullptr;
};

}  // namespace tarvex

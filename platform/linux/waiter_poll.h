// The real Waiter: sleeps in poll() on the keyboard, the serial port and the signal watch.
#pragma once

#include "platform/console.h"
#include "platform/linux/signal_watch.h"
#include "platform/serial.h"
#include "platform/waiter.h"

namespace tarvex {

// Sleeps until standard input or serialFd (when not -1) is readable, or timeoutMs has passed.
// Throws InterruptRequested for a watched signal, and also when standard input has hung up,
// since nothing could then end the wait but a busy loop.
void PollForInput(SignalWatch& signals, int serialFd, int timeoutMs);

class PollWaiter final : public Waiter {
  public:
    // The console, when given, is presented before each sleep, so that nothing written before a
    // wait stays unseen during it.
    PollWaiter(SerialPort& serial, SignalWatch& signals, Console* console = nullptr)
        : serial_(serial), signals_(signals), console_(console) {}

    void WaitForInput(int timeoutMs) override;
    void WaitForKeys(int timeoutMs) override;
    // Keys and serial bytes stay unread meanwhile; only a watched signal cuts the sleep short.
    void Sleep(int ms) override;

  private:
    SerialPort& serial_;
    SignalWatch& signals_;
    Console* console_;
};

}  // namespace tarvex

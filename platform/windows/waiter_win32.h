// The real Waiter on Windows: sleeps on the console input and the console control events, and
// looks at the serial port between short slices of that sleep.
#pragma once

#include "platform/console.h"
#include "platform/waiter.h"
#include "platform/windows/ctrl_watch_win32.h"
#include "platform/windows/serial_win32.h"

namespace tarvex {

class Win32Waiter final : public Waiter {
  public:
    // The console, when given, is presented before each sleep, so that nothing written before a
    // wait stays unseen during it.
    Win32Waiter(Win32SerialPort& serial, ConsoleControlWatch& watch, Console* console = nullptr);

    // Returns when a key (or other console input) or serial bytes may be waiting, or after
    // timeoutMs. Throws InterruptRequested for Ctrl+C, Ctrl+Break or a closing window.
    void WaitForInput(int timeoutMs) override;
    // Keys and serial bytes stay unread meanwhile; only a control event cuts the sleep short.
    void Sleep(int ms) override;

  private:
    void PresentOrCheck();
    // Waits up to ms on the control events and, when watchConsole, the console input; false
    // when the time ran out.
    bool WaitOnHandles(int ms, bool watchConsole);

    Win32SerialPort& serial_;
    ConsoleControlWatch& watch_;
    Console* console_;
    void* input_;  // the console input (HANDLE), nullptr when standard input is none
};

}  // namespace tarvex

// Ctrl+C, Ctrl+Break and the closing of the console window as something the program's waits
// notice, in place of the POSIX signal watch: the handler only signals an event, and the
// program leaves the same clean way as on any other end (screen restored, files and port
// closed, the last message readable).
#pragma once

#include <array>

#include "platform/interrupts.h"  // InterruptRequested

namespace tarvex {

class ConsoleControlWatch {
  public:
    // Installs the console control handler; create it before the console is set up.
    ConsoleControlWatch();
    // Lets a handler that holds the closing of the window back go on: the program is done.
    ~ConsoleControlWatch();
    ConsoleControlWatch(const ConsoleControlWatch&) = delete;
    ConsoleControlWatch& operator=(const ConsoleControlWatch&) = delete;

    // Events (HANDLEs) signalled while a Ctrl+C or Ctrl+Break, or a closing, is pending.
    std::array<void*, 2> WaitHandles() const { return {interrupt_, closing_}; }
    // Throws InterruptRequested (SIGINT, SIGBREAK or SIGTERM) when a control event is pending.
    void ThrowIfPending();

  private:
    void* interrupt_ = nullptr;
    void* closing_ = nullptr;
    void* breaking_ = nullptr;  // set with interrupt_ when the key was Ctrl+Break
    void* released_ = nullptr;
};

}  // namespace tarvex

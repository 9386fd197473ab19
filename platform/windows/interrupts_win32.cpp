#include <csignal>

#include "platform/interrupts.h"
#include "platform/windows/ctrl_watch_win32.h"

namespace tarvex {

namespace {

class ConsoleInterrupts final : public InterruptWatch {
  public:
    void ThrowIfPending() override { watch_.ThrowIfPending(); }

  private:
    ConsoleControlWatch watch_;
};

}  // namespace

// Windows has no SIGPIPE: a write to a pipe whose reader has gone already fails.
std::unique_ptr<InterruptWatch> WatchInterrupts() {
    return std::make_unique<ConsoleInterrupts>();
}

// The names the POSIX build prints, and Ctrl+Break's own.
std::string InterruptName(int signal) {
    switch (signal) {
        case SIGINT:
            return "Interrupt";
        case SIGTERM:
            return "Terminated";
        case SIGBREAK:
            return "Break";
        default:
            return "Signal";
    }
}

}  // namespace tarvex

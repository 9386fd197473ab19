/*
 * Adapts SignalWatch to the InterruptWatch interface, so a pending signal surfaces when
 * ThrowIfPending is called, and turns signal numbers into text.
 */
#include <csignal>
#include <cstring>

#include "platform/interrupts.h"
#include "platform/linux/signal_watch.h"

namespace tarvex {

namespace {

class SignalInterrupts final : public InterruptWatch {
  public:
    void ThrowIfPending() override { watch_.ThrowIfPending(); }

  private:
    SignalWatch watch_;
};

}  // namespace

std::unique_ptr<InterruptWatch> WatchInterrupts() {
    auto watch = std::make_unique<SignalInterrupts>();
    std::signal(SIGPIPE, SIG_IGN);
    return watch;
}

std::string InterruptName(int signal) {
    const char* name = ::strsignal(signal);
    // Copied at once, because a later strsignal call may overwrite its buffer; null becomes a
    // fixed word.
    return name != nullptr ? name : "Signal";
}

}  // namespace tarvex

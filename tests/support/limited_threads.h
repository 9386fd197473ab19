// Threads as a system with few to spare gives them: the first `allowed` are started, every
// later request is refused, as a process at its limit of processes or address space is.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>

#include "platform/thread_start.h"

namespace tarvex::testing {

class LimitedThreads final : public ThreadStarter {
  public:
    explicit LimitedThreads(std::size_t allowed) : allowed_(allowed) {}

    std::thread Start(std::function<void()> work) override {
        if (started_ == allowed_) {
            ++refused_;
            return {};
        }
        ++started_;
        return std::thread(std::move(work));
    }
    std::size_t Started() const { return started_; }
    std::size_t Refused() const { return refused_; }

  private:
    std::size_t allowed_;
    std::atomic<std::size_t> started_{0};
    std::atomic<std::size_t> refused_{0};
};

}  // namespace tarvex::testing

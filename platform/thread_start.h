// Starting a thread as a request the system may refuse: a process out of threads (its limit
// of processes) or out of address space for another stack gets no thread, and the caller
// does the work with the threads it has.
#pragma once

#include <functional>
#include <new>
#include <system_error>
#include <thread>

namespace tarvex {

class ThreadStarter {
  public:
    virtual ~ThreadStarter() = default;
    // A thread running work, or one that is not joinable (and runs nothing) when none could be
    // started.
    virtual std::thread Start(std::function<void()> work) = 0;
};

class SystemThreadStarter final : public ThreadStarter {
  public:
    std::thread Start(std::function<void()> work) override {
        try {
            return std::thread(std::move(work));
        } catch (const std::system_error&) {
            return {};
        } catch (const std::bad_alloc&) {
            return {};
        }
    }
};

}  // namespace tarvex

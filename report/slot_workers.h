// Threads kept for the whole run, one per slot of the decoding, so that a folder of thousands of
// flights starts a handful of threads instead of one per flight.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/thread_start.h"

namespace tarvex::report {

// Each slot runs one piece of work at a time on a thread of its own, started when the slot is
// first given work. A slot whose thread the system refuses runs its work on the caller, in Run,
// from then on. Work that throws counts as done; Wait throws what it threw.
class SlotWorkers {
  public:
    SlotWorkers(std::size_t slots, ThreadStarter& starter);
    ~SlotWorkers();
    SlotWorkers(const SlotWorkers&) = delete;
    SlotWorkers& operator=(const SlotWorkers&) = delete;

    std::size_t Slots() const { return slots_.size(); }
    // Hands work to the slot, which must be idle (its last work waited for).
    void Run(std::size_t slot, std::function<void()> work);
    // Returns once the slot's work is done (at once when it has none).
    void Wait(std::size_t slot);
    // The threads started so far.
    std::size_t Threads() const;

  private:
    struct Slot {
        std::mutex mutex;
        std::condition_variable changed;
        std::function<void()> work;
        std::exception_ptr thrown;
        bool busy = false;
        bool stopping = false;
        bool refused = false;
        std::thread thread;
    };
    static void Serve(Slot& slot);
    static void RunHere(Slot& slot, std::function<void()>& work);

    ThreadStarter& starter_;
    std::vector<std::unique_ptr<Slot>> slots_;
};

}  // namespace tarvex::report

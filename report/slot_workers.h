// Threads kept for the whole run, so that a folder of thousands of flights starts a handful
// of threads instead of one per flight, serving more slots than there are threads: work is
// held in slots (its room kept by the caller), and whichever thread is free takes the next.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/thread_start.h"

namespace tarvex::report {

// Each slot holds one piece of work at a time; the pieces are started in the order they are
// given, each on the first thread free, so a slow or descheduled thread holds up only its own
// piece. A thread is started for each of the first `threads` pieces given; once the system
// refuses one no more are asked for, and with none at all each piece runs on the caller, in
// Run. Work that throws counts as done; Wait throws what it threw.
class SlotWorkers {
  public:
    SlotWorkers(std::size_t slots, std::size_t threads, ThreadStarter& starter);
    ~SlotWorkers();
    SlotWorkers(const SlotWorkers&) = delete;
    SlotWorkers& operator=(const SlotWorkers&) = delete;

    // Work is told which of the threads (0 .. threads - 1) runs it: 0 on the caller.
    using Work = std::function<void(std::size_t thread)>;
    std::size_t Slots() const { return slots_.size(); }
    // Hands work to the slot, which must be idle (its last work waited for).
    void Run(std::size_t slot, Work work);
    // Returns once the slot's work is done (at once when it has none).
    void Wait(std::size_t slot);
    // The threads started so far.
    std::size_t Threads() const;

  private:
    struct Slot {
        Work work;
        std::exception_ptr thrown;
        bool busy = false;
    };
    void Serve(std::size_t me);
    void StartThread();

    ThreadStarter& starter_;
    std::size_t threadsWanted_;
    bool refused_ = false;
    mutable std::mutex mutex_;
    std::condition_variable queued_, done_;
    std::deque<std::size_t> queue_;  // the slots whose work waits for a thread, oldest first
    std::vector<Slot> slots_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace tarvex::report

/*
 * Runs queued work on a few long-lived threads, with one mutex over the queue and the slots'
 * state. Run puts the work in its slot and queues the slot's index; a thread in Serve takes the
 * oldest index, runs the work unlocked and marks the slot idle, which wakes Wait. Run reads the
 * thread list without the lock, so calls to it must not overlap.
 */
#include "report/slot_workers.h"

#include <utility>

namespace tarvex::report {

SlotWorkers::SlotWorkers(std::size_t slots, std::size_t threads, ThreadStarter& starter)
    : starter_(starter), threadsWanted_(threads), slots_(slots) {}

SlotWorkers::~SlotWorkers() {
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        stopping_ = true;
    }
    // Serve returns only on an empty queue, so work already queued still runs before the joins
    // end.
    queued_.notify_all();
    for (std::thread& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
}

void SlotWorkers::Serve(std::size_t me) {
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
        queued_.wait(hold, [this] { return !queue_.empty() || stopping_; });
        if (queue_.empty()) return;  // stopping, with nothing left given
        Slot& slot = slots_[queue_.front()];
        queue_.pop_front();
        Work work = std::move(slot.work);
        hold.unlock();
        std::exception_ptr thrown;
        try {
            work(me);
        } catch (...) {
            thrown = std::current_exception();
        }
        // The work's captures go before the caller is told it is done.
        work = nullptr;
        hold.lock();
        slot.thrown = thrown;
        slot.busy = false;
        // Waiters for different slots share this condition; waking just one could pick a caller
        // whose slot is still busy.
        done_.notify_all();
    }
}

void SlotWorkers::StartThread() {
    const std::size_t me = threads_.size();
    std::thread thread = starter_.Start([this, me] { Serve(me); });
    if (!thread.joinable()) {
        refused_ = true;
        return;
    }
    const std::lock_guard<std::mutex> hold(mutex_);
    threads_.push_back(std::move(thread));
}

void SlotWorkers::Run(std::size_t index, Work work) {
    Slot& slot = slots_.at(index);
    // With 3 threads wanted, the first three pieces each start one, even if an earlier thread is
    // idle.
    if (threads_.size() < threadsWanted_ && !refused_) StartThread();
    if (threads_.empty()) {
        try {
            work(0);
        } catch (...) {
            // The slot was never marked busy, so Wait goes straight to throwing this.
            slot.thrown = std::current_exception();
        }
        return;
    }
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        slot.work = std::move(work);
        slot.busy = true;
        queue_.push_back(index);
    }
    queued_.notify_one();
}

void SlotWorkers::Wait(std::size_t index) {
    Slot& slot = slots_.at(index);
    std::unique_lock<std::mutex> hold(mutex_);
    done_.wait(hold, [&slot] { return !slot.busy; });
    // Emptied as it is thrown, so the slot's next work does not inherit it.
    if (slot.thrown) std::rethrow_exception(std::exchange(slot.thrown, nullptr));
}

std::size_t SlotWorkers::Threads() const {
    const std::lock_guard<std::mutex> hold(mutex_);
    return threads_.size();
}

}  // namespace tarvex::report

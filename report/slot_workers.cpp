#include "report/slot_workers.h"

#include <utility>

namespace tarvex::report {

SlotWorkers::SlotWorkers(std::size_t slots, ThreadStarter& starter) : starter_(starter) {
    for (std::size_t i = 0; i < slots; ++i) slots_.push_back(std::make_unique<Slot>());
}

SlotWorkers::~SlotWorkers() {
    for (const std::unique_ptr<Slot>& slot : slots_) {
        {
            const std::lock_guard<std::mutex> hold(slot->mutex);
            slot->stopping = true;
        }
        slot->changed.notify_all();
        if (slot->thread.joinable()) slot->thread.join();
    }
}

void SlotWorkers::RunHere(Slot& slot, std::function<void()>& work) {
    try {
        work();
    } catch (...) {
        slot.thrown = std::current_exception();
    }
}

void SlotWorkers::Serve(Slot& slot) {
    std::unique_lock<std::mutex> hold(slot.mutex);
    for (;;) {
        slot.changed.wait(hold, [&slot] { return slot.busy || slot.stopping; });
        if (!slot.busy) return;
        std::function<void()> work = std::move(slot.work);
        hold.unlock();
        std::exception_ptr thrown;
        try {
            work();
        } catch (...) {
            thrown = std::current_exception();
        }
        // The work's captures go before the caller is told it is done.
        work = nullptr;
        hold.lock();
        slot.thrown = thrown;
        slot.busy = false;
        slot.changed.notify_all();
    }
}

void SlotWorkers::Run(std::size_t index, std::function<void()> work) {
    Slot& slot = *slots_.at(index);
    if (!slot.thread.joinable() && !slot.refused) {
        slot.thread = starter_.Start([&slot] { Serve(slot); });
        slot.refused = !slot.thread.joinable();
    }
    if (slot.refused) {
        RunHere(slot, work);
        return;
    }
    {
        const std::lock_guard<std::mutex> hold(slot.mutex);
        slot.work = std::move(work);
        slot.busy = true;
    }
    slot.changed.notify_all();
}

void SlotWorkers::Wait(std::size_t index) {
    Slot& slot = *slots_.at(index);
    std::unique_lock<std::mutex> hold(slot.mutex);
    slot.changed.wait(hold, [&slot] { return !slot.busy; });
    if (slot.thrown) std::rethrow_exception(std::exchange(slot.thrown, nullptr));
}

std::size_t SlotWorkers::Threads() const {
    std::size_t n = 0;
    for (const std::unique_ptr<Slot>& slot : slots_) n += slot->thread.joinable() ? 1 : 0;
    return n;
}

}  // namespace tarvex::report

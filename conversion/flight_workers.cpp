#include "conversion/flight_workers.h"

#include <utility>

namespace tarvex {

FlightWorkers::FlightWorkers(int threads, std::size_t taskCount, ThreadStarter& starter)
    : starter_(starter),
      pending_(taskCount, 0),
      thrown_(taskCount),
      maxThreads_(static_cast<std::size_t>(threads)) {
    threads_.reserve(maxThreads_);
}

FlightWorkers::~FlightWorkers() {
    Stop();
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        closing_ = true;
    }
    ready_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void FlightWorkers::Submit(std::size_t number, std::function<void(std::size_t thread)> task) {
    bool startThread = false;
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        if (stopping_) return;
        pending_[number] = 1;
        queue_.push_back({number, std::move(task)});
        // A thread is started when the task finds none waiting, so that the first task runs
        // before the other threads have been made.
        startThread = idle_ == 0 && threads_.size() < maxThreads_;
    }
    if (startThread && StartThread()) return;
    if (threads_.empty()) {
        RunQueuedHere();
    } else {
        ready_.notify_one();
    }
}

// False when the system refused the thread: no other is asked for, the ones there are go on.
bool FlightWorkers::StartThread() {
    const std::size_t t = threads_.size();
    std::thread started = starter_.Start([this, t] { Work(t); });
    if (!started.joinable()) {
        const std::lock_guard<std::mutex> hold(mutex_);
        maxThreads_ = threads_.size();
        return false;
    }
    threads_.push_back(std::move(started));
    return true;
}

// With no thread at all, the caller is the one.
void FlightWorkers::RunQueuedHere() {
    std::unique_lock<std::mutex> hold(mutex_);
    while (!queue_.empty()) {
        Task task = std::move(queue_.front());
        queue_.pop_front();
        hold.unlock();
        Run(task, 0);
        hold.lock();
    }
}

void FlightWorkers::Run(Task& task, std::size_t thread) {
    std::exception_ptr thrown;
    try {
        task.run(thread);
    } catch (...) {
        thrown = std::current_exception();
    }
    bool awaited = false;
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        thrown_[task.number] = thrown;
        pending_[task.number] = 0;
        awaited = awaitingAll_ || task.number == awaited_;
    }
    // The turn waits for one task at a time: waking it for any other only to sleep again took
    // the thread every worker waits on off its naming.
    if (awaited) done_.notify_all();
}

void FlightWorkers::WaitFor(std::size_t number) {
    std::unique_lock<std::mutex> hold(mutex_);
    awaited_ = number;
    done_.wait(hold, [&] { return pending_[number] == 0; });
    awaited_ = kNoTask;
    if (std::exception_ptr thrown = std::exchange(thrown_[number], nullptr)) {
        std::rethrow_exception(thrown);
    }
}

void FlightWorkers::Stop() {
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        stopping_ = true;
        for (const Task& task : queue_) pending_[task.number] = 0;
        queue_.clear();
    }
    done_.notify_all();
    std::unique_lock<std::mutex> hold(mutex_);
    awaitingAll_ = true;
    done_.wait(hold, [&] {
        for (char p : pending_) {
            if (p != 0) return false;
        }
        return true;
    });
    awaitingAll_ = false;
}

void FlightWorkers::Restart(std::size_t taskCount) {
    const std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = false;
    pending_.assign(taskCount, 0);
    thrown_.assign(taskCount, nullptr);
}

void FlightWorkers::Work(std::size_t thread) {
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
        ++idle_;
        ready_.wait(hold, [&] { return closing_ || !queue_.empty(); });
        --idle_;
        if (queue_.empty()) return;
        Task task = std::move(queue_.front());
        queue_.pop_front();
        hold.unlock();
        Run(task, thread);
        hold.lock();
    }
}

}  // namespace tarvex

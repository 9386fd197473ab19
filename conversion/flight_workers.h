// Threads that decode flights while the de-compress run shows them in order.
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

namespace tarvex {

// Runs tasks in the order they were handed in on at most a fixed number of threads, each started
// when a task finds no thread waiting. Each task has a number; the caller waits for one by its
// number. A task is told which thread (0, 1, ...) runs it, so that what a thread reuses from
// task to task can be kept per thread. Stopping drops the tasks not yet started and waits for the
// running ones; the threads stay for the next batch of tasks (Restart), and end with the pool.
//
// A thread the system will not start leaves the pool with the threads it has; with none, each
// task runs on the caller, in Submit, as thread 0. A task that throws counts as run, and
// waiting for it throws what it threw.
class FlightWorkers {
  public:
    FlightWorkers(int threads, std::size_t taskCount, ThreadStarter& starter);
    ~FlightWorkers();
    FlightWorkers(const FlightWorkers&) = delete;
    FlightWorkers& operator=(const FlightWorkers&) = delete;

    void Submit(std::size_t number, std::function<void(std::size_t thread)> task);
    // Returns once task number has run. A task that was never submitted, or was dropped,
    // counts as run.
    void WaitFor(std::size_t number);
    void Stop();
    // Once nothing is pending (after Stop, or every task waited for): a new batch of taskCount
    // tasks, numbered from 0, on the threads there are.
    void Restart(std::size_t taskCount);
    // The threads started so far.
    std::size_t Threads() const { return threads_.size(); }

  private:
    struct Task {
        std::size_t number;
        std::function<void(std::size_t thread)> run;
    };
    void Work(std::size_t thread);
    bool StartThread();
    void RunQueuedHere();
    void Run(Task& task, std::size_t thread);

    ThreadStarter& starter_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable done_;
    std::deque<Task> queue_;
    std::vector<char> pending_;               // submitted and not yet run, by number
    std::vector<std::exception_ptr> thrown_;  // what a task threw, by number
    bool stopping_ = false;                   // until Restart
    bool closing_ = false;                    // the pool goes: the threads end
    std::size_t idle_ = 0;                    // threads waiting for a task
    static constexpr std::size_t kNoTask = static_cast<std::size_t>(-1);
    std::size_t awaited_ = kNoTask;  // the task WaitFor waits for
    bool awaitingAll_ = false;       // Stop waits for every running task
    std::size_t maxThreads_;
    // Made and joined by the thread that submits.
    std::vector<std::thread> threads_;
};

}  // namespace tarvex

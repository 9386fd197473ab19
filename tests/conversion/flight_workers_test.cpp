#include "conversion/flight_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <vector>

#include "support/limited_threads.h"

namespace tarvex {
namespace {

using testing::LimitedThreads;

// Every task runs once, on one of the threads the system gave, or on the caller when it gave
// none; the caller finds each done when it waits for it.
TEST(FlightWorkers, ThreadsRefusedLeaveTheTasksToTheThreadsThereAre) {
    constexpr std::size_t kTasks = 40;
    for (const std::size_t allowed : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
        SCOPED_TRACE(allowed);
        LimitedThreads starter(allowed);
        std::vector<std::atomic<int>> runs(kTasks);
        std::vector<std::thread::id> ranOn(kTasks);
        std::set<std::size_t> threadNumbers;
        std::mutex seen;
        // The workers are kept busy until every task is in, so that each task finds none
        // waiting and asks for a thread.
        std::atomic<bool> allIn{false};
        const std::thread::id caller = std::this_thread::get_id();
        {
            FlightWorkers workers(8, kTasks, starter);
            for (std::size_t n = 0; n < kTasks; ++n) {
                workers.Submit(n, [&, n](std::size_t thread) {
                    while (std::this_thread::get_id() != caller && !allIn)
                        std::this_thread::yield();
                    ++runs[n];
                    const std::lock_guard<std::mutex> hold(seen);
                    ranOn[n] = std::this_thread::get_id();
                    threadNumbers.insert(thread);
                });
            }
            allIn = true;
            for (std::size_t n = 0; n < kTasks; ++n) {
                workers.WaitFor(n);
                EXPECT_EQ(runs[n].load(), 1) << n;
            }
            EXPECT_EQ(workers.Threads(), allowed);
        }
        EXPECT_EQ(starter.Started(), allowed);
        // Asked once more at most: a refusal stops the asking.
        EXPECT_EQ(starter.Refused(), 1U);
        for (std::size_t thread : threadNumbers)
            EXPECT_LT(thread, std::max<std::size_t>(allowed, 1));
        if (allowed == 0) {
            for (const std::thread::id& id : ranOn) EXPECT_EQ(id, caller);
        }
    }
}

// What a task throws (memory that ran out on a worker) reaches the caller that waits for it,
// on a worker and on the caller alike, and the other tasks are not lost.
TEST(FlightWorkers, WaitingForATaskThatThrewThrowsWhatItThrew) {
    for (const std::size_t allowed : {std::size_t{0}, std::size_t{2}}) {
        SCOPED_TRACE(allowed);
        LimitedThreads starter(allowed);
        std::atomic<int> ran{0};
        FlightWorkers workers(2, 3, starter);
        workers.Submit(0, [&](std::size_t) { ++ran; });
        workers.Submit(1, [](std::size_t) { throw std::bad_alloc(); });
        workers.Submit(2, [&](std::size_t) { ++ran; });
        workers.WaitFor(0);
        EXPECT_THROW(workers.WaitFor(1), std::bad_alloc);
        workers.WaitFor(2);
        EXPECT_EQ(ran.load(), 2);
    }
}

// A pool kept for many data files starts its threads once: a batch after Stop (and one after a
// batch waited for) runs on the threads the first one started, each task of it once.
TEST(FlightWorkers, ABatchAfterTheFirstStartsNoThread) {
    constexpr std::size_t kThreads = 3;
    constexpr std::size_t kTasks = 12;
    LimitedThreads starter(kThreads);
    FlightWorkers workers(static_cast<int>(kThreads), 0, starter);
    for (int batch = 0; batch < 3; ++batch) {
        SCOPED_TRACE(batch);
        workers.Restart(kTasks);
        std::vector<std::atomic<int>> runs(kTasks);
        std::atomic<bool> allIn{false};
        for (std::size_t n = 0; n < kTasks; ++n) {
            workers.Submit(n, [&, n](std::size_t thread) {
                while (!allIn) std::this_thread::yield();
                EXPECT_LT(thread, kThreads);
                ++runs[n];
            });
        }
        allIn = true;
        for (std::size_t n = 0; n < kTasks; ++n) workers.WaitFor(n);
        if (batch == 1) workers.Stop();
        for (std::size_t n = 0; n < kTasks; ++n) EXPECT_EQ(runs[n].load(), 1) << n;
        EXPECT_EQ(starter.Started(), kThreads);
    }
}

}  // namespace
}  // namespace tarvex

/*
 * Plays scripted bytes into a receive queue as the fake clock moves, with no thread of its own.
 * Deliver moves the bytes that are due when the port is opened, polled or read, and the waiter
 * asks the port for its next arrival, so that a wait can end when bytes come due.
 */
#include "doubles/serial_fake.h"

#include <algorithm>

#include "platform/failure_codes.h"

namespace tarvex {

Failure FakeSerialPort::Open(const std::string& devicePath, int baud) {
    openedPaths.push_back(devicePath);
    openedBauds.push_back(baud);
    if (openFailures_ > 0) {
        --openFailures_;
        lastTrouble_ = openTrouble_;
        return openFailureCode_;
    }
    lastTrouble_ = OpenTrouble::None;
    open_ = true;
    Deliver();
    queue_.clear();  // bytes that arrived while the port was closed are lost
    return failure::kNone;
}

void FakeSerialPort::Deliver() {
    // Only the front is looked at, so arrivals must be scheduled in time order.
    while (!script_.empty() && script_.front().atMs <= clock_.MonotonicMs()) {
        if (open_) queue_ += script_.front().bytes;
        script_.pop_front();
    }
}

Failure FakeSerialPort::BytesWaiting(std::size_t& count) {
    count = 0;
    if (!open_) return failure::kDeviceIo;
    if (pollFailure_ != failure::kNone) {
        Failure code = pollFailure_;
        pollFailure_ = failure::kNone;
        return code;
    }
    Deliver();
    count = std::min({queue_.size(), kReceiveQueueSize, reportsAtMost});
    return failure::kNone;
}

Failure FakeSerialPort::Read(std::uint8_t* buffer, std::size_t count, std::size_t& got) {
    got = 0;
    if (!open_) return failure::kDeviceIo;
    Deliver();
    got = std::min({count, queue_.size(), reportsAtMost});
    std::copy_n(queue_.begin(), got, buffer);
    queue_.erase(0, got);
    return failure::kNone;
}

void FakeWaiter::WaitForInput(int timeoutMs) {
    std::int64_t now = clock_.MonotonicMs();
    if (now >= limitMs_) throw FakeTimeExhausted{};
    std::int64_t step = timeoutMs;
    if (serial_ != nullptr) {
        std::int64_t next = serial_->NextArrivalMs();
        // The -1 of an empty script is below now and leaves the timeout as the step.
        if (next >= now) step = std::min<std::int64_t>(step, next - now);
    }
    // At least 1 ms passes, so a loop of zero timeouts still reaches the limit.
    clock_.AdvanceMs(std::max<std::int64_t>(step, 1));
}

}  // namespace tarvex

// A serial port for tests: scripted bytes arrive at scripted clock times, and each failure
// can be injected.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "doubles/clock_fake.h"
#include "platform/serial.h"
#include "platform/waiter.h"

namespace tarvex {

class FakeSerialPort final : public SerialPort {
  public:
    explicit FakeSerialPort(FakeClock& clock) : clock_(clock) {}

    struct Arrival {
        std::int64_t atMs;
        std::string bytes;
    };
    // Bytes that reach the port's queue at a clock time; while the port is closed they are lost.
    void Schedule(std::int64_t atMs, std::string bytes) {
        script_.push_back({atMs, std::move(bytes)});
    }
    // The next BytesWaiting call reports this failure code (24, 25, 57 or 69) once.
    void FailNextPoll(Failure code) { pollFailure_ = code; }
    // The next n opens fail with this code; the status row shows text as the port gave it
    // unless trouble says why.
    void FailOpens(int n, Failure code, std::string text = "no such device",
                   OpenTrouble trouble = OpenTrouble::Other) {
        openFailures_ = n;
        openFailureCode_ = code;
        openFailureText_ = std::move(text);
        openTrouble_ = trouble;
    }

    [[nodiscard]] Failure Open(const std::string& devicePath, int baud) override;
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }
    [[nodiscard]] Failure BytesWaiting(std::size_t& count) override;
    [[nodiscard]] Failure Read(std::uint8_t* buffer, std::size_t count, std::size_t& got) override;
    std::string OpenFailureText() const override { return openFailureText_; }
    OpenTrouble LastOpenTrouble() const override { return lastTrouble_; }
    std::vector<FoundSerialPort> FindPorts() const override { return foundPorts; }

    // The time of the next scripted arrival, or -1.
    std::int64_t NextArrivalMs() const { return script_.empty() ? -1 : script_.front().atMs; }

    // At most this many bytes are reported waiting and handed to one read, as a Linux tty
    // reports no more than 4,095 however many it holds.
    std::size_t reportsAtMost = kReceiveQueueSize;

    std::vector<std::string> openedPaths;
    std::vector<int> openedBauds;
    int closeCount = 0;
    // What FindPorts reports (numbered by the test).
    std::vector<FoundSerialPort> foundPorts;

  private:
    void Deliver();

    FakeClock& clock_;
    std::deque<Arrival> script_;
    std::string queue_;
    bool open_ = false;
    Failure pollFailure_ = failure::kNone;
    int openFailures_ = 0;
    Failure openFailureCode_ = failure::kNone;
    std::string openFailureText_;
    OpenTrouble openTrouble_ = OpenTrouble::None;
    OpenTrouble lastTrouble_ = OpenTrouble::None;
};

// Sleeping on the fake clock: time moves to the timeout or to the next scripted arrival. A test
// that would wait forever (no arrival, no key) is stopped after a bound of fake time.
class FakeWaiter final : public Waiter {
  public:
    FakeWaiter(FakeClock& clock, FakeSerialPort* serial, std::int64_t limitMs = 3'600'000)
        : clock_(clock), serial_(serial), limitMs_(limitMs) {}
    void WaitForInput(int timeoutMs) override;
    void Sleep(int ms) override { clock_.AdvanceMs(ms); }

  private:
    FakeClock& clock_;
    FakeSerialPort* serial_;
    std::int64_t limitMs_;
};

struct FakeTimeExhausted {};

}  // namespace tarvex

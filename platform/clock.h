// Time of day, calendar date and elapsed time.
#pragma once

#include <cstdint>

namespace tarvex {

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
};

struct CalendarDate {
    int month = 1;
    int day = 1;
    int year = 2000;  // four digits
};

class Clock {
  public:
    virtual ~Clock() = default;
    virtual TimeOfDay Now() = 0;
    virtual CalendarDate Today() = 0;
    // Milliseconds on a clock that never jumps (not at midnight, not when the date is set).
    virtual std::int64_t MonotonicMs() = 0;

    // Whole seconds since midnight, the fraction dropped.
    std::int32_t SecondsSinceMidnight() {
        TimeOfDay t = Now();
        return t.hour * 3600 + t.minute * 60 + t.second;
    }
};

// The clock that tests move by hand. Time of day follows the monotonic count from a set start,
// wrapping at midnight like a real clock; the date stays as set.
class FakeClock final : public Clock {
  public:
    explicit FakeClock(std::int32_t startSecondsSinceMidnight = 12 * 3600,
                       CalendarDate date = {12, 31, 2003})
        : startSeconds_(startSecondsSinceMidnight), date_(date) {}

    TimeOfDay Now() override {
        std::int64_t s = (startSeconds_ + nowMs_ / 1000) % 86400;
        return {static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                static_cast<int>(s % 60)};
    }
    CalendarDate Today() override { return date_; }
    std::int64_t MonotonicMs() override { return nowMs_; }

    void AdvanceMs(std::int64_t ms) { nowMs_ += ms; }
    void SetDate(CalendarDate date) { date_ = date; }

  private:
    std::int32_t startSeconds_;
    CalendarDate date_;
    std::int64_t nowMs_ = 0;
};

// The system's local time and date, and CLOCK_MONOTONIC.
class SystemClock final : public Clock {
  public:
    TimeOfDay Now() override;
    CalendarDate Today() override;
    std::int64_t MonotonicMs() override;
};

}  // namespace tarvex

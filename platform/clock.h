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
};

// The system's local time and date, and CLOCK_MONOTONIC.
class SystemClock final : public Clock {
  public:
    TimeOfDay Now() override;
    CalendarDate Today() override;
    std::int64_t MonotonicMs() override;
};

}  // namespace tarvex

// A clock for tests.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace tarvex {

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

}  // namespace tarvex

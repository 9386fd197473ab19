/*
 * Gives the local time and date, and milliseconds from a steady clock that setting the system time
 * does not move.
 */
#include <chrono>
#include <ctime>

#include "platform/clock.h"

namespace tarvex {

namespace {
std::tm LocalNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}
}  // namespace

TimeOfDay SystemClock::Now() {
    std::tm t = LocalNow();
    return {t.tm_hour, t.tm_min, t.tm_sec};
}

CalendarDate SystemClock::Today() {
    std::tm t = LocalNow();
    // tm_mon counts from 0 and tm_year from 1900: 0 and 125 become month 1 of 2025.
    return {t.tm_mon + 1, t.tm_mday, t.tm_year + 1900};
}

std::int64_t SystemClock::MonotonicMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace tarvex

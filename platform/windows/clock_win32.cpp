#include <windows.h>

#include "platform/clock.h"

namespace tarvex {

TimeOfDay SystemClock::Now() {
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    return {t.wHour, t.wMinute, t.wSecond};
}

CalendarDate SystemClock::Today() {
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    return {t.wMonth, t.wDay, t.wYear};
}

// GetTickCount64 does not follow changes of the date or time, and does not wrap.
std::int64_t SystemClock::MonotonicMs() {
    return static_cast<std::int64_t>(::GetTickCount64());
}

}  // namespace tarvex

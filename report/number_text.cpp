/*
 * Turns numbers, clock times and dates into the report's text, and counts times and days forward
 * and back. Sample times run through ClockAfter, which wraps at midnight, and both forms of a
 * time's text come from ClockText, so they agree. The two date functions are inverses and share
 * the day offset 719468, so a change to one needs the same change to the other.
 */
#include "report/number_text.h"

#include <array>
#include <charconv>

#include "decoding/csv_line.h"

namespace tarvex::report {

std::string Fixed(double value, int decimals) {
    std::array<char, 64> buffer{};
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, decimals);
    // A value whose digits do not fit the 64 characters, 1e70 for one, gives "?" and not a cut
    // number.
    if (error != std::errc{}) return "?";
    std::string text(buffer.data(), end);
    // A value that rounds to zero is shown without a minus sign.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

std::string ShownValue(std::int32_t raw, bool tenths) {
    return tenths ? Fixed(raw / 10.0, 1) : std::to_string(raw);
}

std::string ClockText(const ClockTime& t) {
    return TimeText(t.hour, t.minute, t.second);
}

std::string HourMinuteText(const ClockTime& t) {
    return ClockText(t).substr(0, 5);
}

ClockTime ClockAfter(const ClockTime& start, long seconds) {
    constexpr long kDay = 24L * 3600;
    // The remainder wraps past midnight: 23:59:54 and 12 seconds make 86406, which leaves 6, so
    // 00:00:06.
    const long at = (start.hour * 3600L + start.minute * 60L + start.second + seconds) % kDay;
    return {static_cast<int>(at / 3600), static_cast<int>(at / 60 % 60), static_cast<int>(at % 60)};
}

ClockTime SampleTime(const ClockTime& start, std::size_t sample) {
    // Whole days of samples are dropped first, so that the seconds stay within a long.
    constexpr std::size_t kSamplesPerDay = 24UL * 3600 / kSampleSeconds;
    return ClockAfter(start, static_cast<long>(sample % kSamplesPerDay) * kSampleSeconds);
}

// The proleptic Gregorian calendar in eras of 400 years.
long DayNumber(int yearFrom1900, int month, int day) {
    // The year is taken to begin in March, so that a leap day falls at its end: 1 March 2000 is
    // day 0 of era 5, and 5 * 146097 - 719468 = 11017.
    const long y = 1900L + yearFrom1900 - (month <= 2 ? 1 : 0);
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yearOfEra = y - era * 400;
    const long dayOfYear = (153L * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void DateOfDay(long dayNumber, int& yearFrom1900, int& month, int& day) {
    const long z = dayNumber + 719468;
    // Division truncates toward zero, so a negative day is first shifted down to land in the era
    // below it.
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long dayOfEra = z - era * 146097;
    const long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long mp = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    yearFrom1900 = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0) - 1900);
}

}  // namespace tarvex::report

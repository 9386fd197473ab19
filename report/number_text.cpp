#include "report/number_text.h"

#include <array>
#include <charconv>

#include "decoding/csv_line.h"

namespace tarvex::report {

std::string Fixed(double value, int decimals) {
    std::array<char, 64> buffer{};
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, decimals);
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
    const long at = (start.hour * 3600L + start.minute * 60L + start.second + seconds) % kDay;
    return {static_cast<int>(at / 3600), static_cast<int>(at / 60 % 60), static_cast<int>(at % 60)};
}

ClockTime SampleTime(const ClockTime& start, std::size_t sample) {
    // Whole days of samples are dropped first, so that the seconds stay within a long.
    constexpr std::size_t kSamplesPerDay = 24UL * 3600 / kSampleSeconds;
    return ClockAfter(start, static_cast<long>(sample % kSamplesPerDay) * kSampleSeconds);
}

}  // namespace tarvex::report

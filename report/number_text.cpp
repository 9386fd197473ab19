#include "report/number_text.h"

#include <array>
#include <charconv>

namespace tarvex::report {

namespace {

std::string TwoDigits(int n) {
    const int v = ((n % 100) + 100) % 100;
    return {static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
}

}  // namespace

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
    return TwoDigits(t.hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second);
}

std::string HourMinuteText(const ClockTime& t) {
    return TwoDigits(t.hour) + ":" + TwoDigits(t.minute);
}

std::string DateText2(int month, int day, int year) {
    return TwoDigits(month) + "/" + TwoDigits(day) + "/" + TwoDigits(year);
}

ClockTime SampleTime(const ClockTime& start, std::size_t sample) {
    constexpr long kDay = 24L * 3600;
    const long seconds =
        (start.hour * 3600L + start.minute * 60L + start.second +
         static_cast<long>(sample % static_cast<std::size_t>(kDay)) * kSampleSeconds) %
        kDay;
    return {static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
            static_cast<int>(seconds % 60)};
}

}  // namespace tarvex::report

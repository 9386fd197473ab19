// The pieces of text the page's tables share: limit names, escaping, units and marked peaks.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "report/flight_samples.h"
#include "report/flight_statistics.h"

namespace tarvex::report {

struct LimitName {
    const char* title;  // as in the flights table
    const char* code;   // as the monitor shows it
    bool tenths;
    bool low;
};

inline constexpr std::array<LimitName, kAlarmLimitCount> kLimitNames = {{
    {"Volts high", "Vhi", true, false},
    {"Volts low", "Vlo", true, true},
    {"EGT spread", "DIF", false, false},
    {"CHT high", "Chi", false, false},
    {"CHT cooling", "CLD", false, false},
    {"TIT high", "Thi", false, false},
    {"Oil high", "Ohi", false, false},
    {"Oil low", "Olo", false, true},
}};

inline constexpr const char* kNoValue = "&#8211;";
inline constexpr const char* kUnverifiedText =
    "alarm limits (A line) failed its check; marks may be wrong";

// Text for the page (UTF-8), escaped: & < > " and ' only. Control characters and bytes that
// are not UTF-8 (a file name in another character set) are shown as U+FFFD.
std::string Escape(std::string_view text);
std::string Degrees(char unit);
std::string Plural(std::size_t n, const char* one, const char* many);
std::string LimitUnit(AlarmLimit limit, char engineUnit);
std::string LimitValue(const AlarmLimits& limits, AlarmLimit limit, char engineUnit);
std::string DurationText(double hours);

// How peaks are judged against the limits: not at all for a damaged flight, and with a
// warning when the limits' header line failed its check.
struct Judgement {
    const AlarmLimits* limits = nullptr;  // in the flight's unit; null: not judged
    char unit = 'F';
    bool unverified = false;
};

// How a peak's value is written: "430&#8239;°F <small>cyl 3</small>".
struct PeakStyle {
    std::string unit;
    bool tenths = false;  // the raw value is in tenths
    bool withUnit = false;
    bool withCylinder = false;
};

// A peak's text, not judged against any limit.
std::string PeakValueText(const Peak& peak, const PeakStyle& style);
// A peak's text, marked (up or down) when it lies beyond `limit` and saying why on hover.
std::string MarkedPeak(const Peak& peak, const PeakStyle& style, AlarmLimit limit,
                       const Judgement& judgement);
// A table cell holding text; one with a mark gets the marked background.
std::string Cell(const std::string& text, const std::string& attributes = "");

}  // namespace tarvex::report

// Numbers and times as the report shows them.
#pragma once

#include <cstdint>
#include <string>

#include "report/flight_samples.h"

namespace tarvex::report {

// value with exactly `decimals` decimals ("14.0", "-3.5", "415").
std::string Fixed(double value, int decimals);
// A raw column value as shown: one decimal for tenths, none otherwise.
std::string ShownValue(std::int32_t raw, bool tenths);
// Two digits each: "08:30:12", "08:30", "03/15/03".
std::string ClockText(const ClockTime& t);
std::string HourMinuteText(const ClockTime& t);
std::string DateText2(int month, int day, int year);

}  // namespace tarvex::report

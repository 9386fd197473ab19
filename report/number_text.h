// Numbers and times as the report shows them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "report/flight_samples.h"

namespace tarvex::report {

// value with exactly `decimals` decimals ("14.0", "-3.5", "415").
std::string Fixed(double value, int decimals);
// A raw column value as shown: one decimal for tenths, none otherwise.
std::string ShownValue(std::int32_t raw, bool tenths);
// As the CSV shows a time, two digits each: "08:30:12"; without the seconds, "08:30". Dates are
// the decoding library's DateText ("03/15/03").
std::string ClockText(const ClockTime& t);
std::string HourMinuteText(const ClockTime& t);
// The time of day `seconds` (0 or more) after start, past midnight as the monitor's clock runs.
ClockTime ClockAfter(const ClockTime& start, long seconds);
// The time of day of sample s: the start plus six seconds a sample.
ClockTime SampleTime(const ClockTime& start, std::size_t sample);

// Days from 1 January 1970 to the date (a flight header's year counts from 1900), and back.
long DayNumber(int yearFrom1900, int month, int day);
void DateOfDay(long dayNumber, int& yearFrom1900, int& month, int& day);

}  // namespace tarvex::report

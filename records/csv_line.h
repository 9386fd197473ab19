// Sample lines of a CSV file, the sample clock and the time and date texts.
#pragma once

#include <string>

namespace tarvex {

struct ProgramState;

// Writes repeatCount lines (at least one) of the current values; stops at the line limit.
void WriteSampleLines(ProgramState& ps);
// Writes outLine to the flight's CSV file as it stands.
void WriteCsvLine(ProgramState& ps);
void AdvanceSampleClock(ProgramState& ps);
std::string TimeText(int hour, int minute, int second);
std::string DateText(int first, int second, int third);
// Appends a column value as the CSV shows it (14.1, .5, -20, 295 ...): value / 10 when tenths.
void AppendDecimal(std::string& out, long value, bool tenths);

}  // namespace tarvex

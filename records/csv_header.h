// The seven header lines of a CSV file and its closing.
#pragma once

#include <string>

namespace tarvex {

struct ProgramState;

void WriteCsvHeader(ProgramState& ps);
// Writes the duration into the header's placeholder and closes the CSV file.
void FinishCsvFile(ProgramState& ps);
// The fuel-flow label of a fuel-unit code ("" for a code without one).
std::string FuelUnitText(int fuelUnitCode);
// Hours in the picture "###.##", rounded half up.
std::string DurationPicture(float hours);
// The duration's magnitude in hundredths of an hour, rounded as DurationPicture shows it.
long long DurationHundredths(float hours);

}  // namespace tarvex

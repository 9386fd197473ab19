// The 15-byte header of a flight.
#pragma once

namespace tarvex {

struct ProgramState;

// Consumes the 15 header bytes through the byte reader (mode 3) and stores the flight's values
// in the entry flightIndex and flightConfig; xorChecksum then holds the verdict (0 = passed).
void ReadFlightHeader(ProgramState& ps);
// For a header that passed: sample clock, engTempUnit and oatTempUnit.
void TakeFlightStart(ProgramState& ps);

}  // namespace tarvex

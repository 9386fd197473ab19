// De-compressing one data file into one CSV file per flight.
#pragma once

namespace tarvex {

struct ProgramState;

// Reads dataFileName; leaves one CSV file per flight and the title screen drawn.
void DeCompressDataFile(ProgramState& ps);

}  // namespace tarvex

// The two fixed channel tables and the per-flight column set-up.
#pragma once

#include <array>
#include <cstdint>

#include "records/records_state.h"

namespace tarvex {

struct ProgramState;

extern const std::array<ChannelRow, 68> kSingleEngineChannels;
extern const std::array<ChannelRow, 69> kTwinEngineChannels;

// Whether a flight with this sensor configuration shows the row's column: its sensor bit is
// set, or it is a spread, CLD, TIME or MARK row.
bool IsRowSelected(const ChannelRow& row, std::uint32_t flightConfig);
// Loads the table of the monitor model (twin-engine when useSecondChannelTable is non-zero).
void LoadChannelTable(ProgramState& ps);
// Builds the flight's column table from flightConfig; sets hasFuelFlow.
void SelectFlightColumns(ProgramState& ps);

}  // namespace tarvex

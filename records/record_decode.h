// Reading a compressed record's maps and applying its changes to the column table.
#pragma once

namespace tarvex {

struct ProgramState;

// With bytePtr on the repeat count: consumes it and the map bytes, sets presenceMap, signMap
// and valueByteCount.
void ReadRecordMaps(ProgramState& ps);
// Prepares DecodeRecord for the loaded channel table and the flight's columns.
void PlanRecordDecoding(ProgramState& ps);
// Applies valueBytes to the column values: changes, signs, not-available marks, spreads.
void DecodeRecord(ProgramState& ps);

}  // namespace tarvex

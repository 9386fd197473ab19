// One pass of the de-compress run's record loop, without its screen: for the tests and the
// benchmarks that decode encoded flights.
#pragma once

#include "records/byte_reader.h"
#include "records/csv_line.h"
#include "records/record_decode.h"
#include "shell/program_state.h"

namespace tarvex::sample {

// Reads one record through the byte reader; when its check byte passes, writes its repeated
// lines and its own line with writeLines (WriteSampleLines or a wrapper). Returns whether the
// record passed. FlightAbandoned passes through.
template <typename WriteLines>
bool TakeRecord(ProgramState& ps, WriteLines&& writeLines) {
    ps.xorChecksum = 0;
    ps.recordFlags = *ps.bytePtr;
    TakeFlightByte(ps, kFlagByte);
    ps.recordFlagsCopy = *ps.bytePtr;
    TakeFlightByte(ps, kFlagByte);
    ps.repeatCount = *ps.bytePtr;
    ReadRecordMaps(ps);
    for (int k = 0; k < ps.valueByteCount; ++k) {
        ps.valueBytes[static_cast<std::size_t>(k)] = *ps.bytePtr;
        TakeFlightByte(ps, kValueByte);
    }
    TakeFlightByte(ps, kCheckByte);
    if (ps.xorChecksum != 0) return false;
    if (ps.repeatCount != 0) writeLines(ps);
    ps.repeatCount = 1;
    DecodeRecord(ps);
    writeLines(ps);
    return true;
}

}  // namespace tarvex::sample

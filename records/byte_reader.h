// Walking a flight's bytes in memory with a running check byte.
#pragma once

#include <cstdint>

#include "shell/program_state.h"

namespace tarvex {

// Thrown by TakeFlightByte when the flight is abandoned: its data ended where it may not end
// (endOfFlight 2), or it is longer than the four buffers hold (bufferOverrun 1).
struct FlightAbandoned {};

enum ByteMode : int { kCheckByte = 0, kValueByte = 1, kFlagByte = 2, kHeaderByte = 3 };

// Sets the reader at the first byte of buffer 0 of the loaded flight.
void StartByteReader(ProgramState& ps);
// TakeFlightByte for the byte that ends its buffer, or when nothing is left.
void TakeLastBufferByte(ProgramState& ps, int mode);

// Consumes the byte under bytePtr into xorChecksum and moves on. Only a check byte (mode 0)
// may be the flight's last byte: that returns with endOfFlight 1. A flight of at most 130,800
// bytes never overruns; a longer one is abandoned after its 130,800th byte.
// It runs once per byte: a byte with another after it in its buffer costs a few instructions;
// the ends are TakeLastBufferByte's.
inline void TakeFlightByte(ProgramState& ps, int mode) {
    if (ps.bufferIndex < kFlightBufferCount && ps.bufferPos + 1 < ps.bufferLength[ps.bufferIndex]) {
        ps.endOfFlight = 0;
        ps.bufferOverrun = 0;
        ps.xorChecksum ^= *ps.bytePtr++;
        ++ps.bytesConsumed;
        ++ps.bufferPos;
        return;
    }
    TakeLastBufferByte(ps, mode);
}

}  // namespace tarvex

// Walking a flight's bytes in memory with a running check byte.
#pragma once

#include <cstdint>

namespace tarvex {

struct ProgramState;

// Thrown by TakeFlightByte when the flight is abandoned: its data ended where it may not end
// (endOfFlight 2), or it is longer than the four buffers hold (bufferOverrun 1).
struct FlightAbandoned {};

enum ByteMode : int { kCheckByte = 0, kValueByte = 1, kFlagByte = 2, kHeaderByte = 3 };

// Sets the reader at the first byte of buffer 0 of the loaded flight.
void StartByteReader(ProgramState& ps);
// Consumes the byte under bytePtr into xorChecksum and moves on. Only a check byte (mode 0)
// may be the flight's last byte: that returns with endOfFlight 1. A flight of at most 130,800
// bytes never overruns; a longer one is abandoned after its 130,800th byte.
void TakeFlightByte(ProgramState& ps, int mode);

}  // namespace tarvex

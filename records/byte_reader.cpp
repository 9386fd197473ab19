#include "records/byte_reader.h"

#include "shell/program_state.h"

namespace tarvex {

namespace {

// Where bytePtr points when no loaded byte is left, so that a caller reading the current byte
// never reads outside the flight's buffers.
constexpr std::uint8_t kNoByte = 0;

[[noreturn]] void AbandonFlight() {
    throw FlightAbandoned{};
}

// The data is used up: only a record's check byte may be the last one.
void EndOfData(ProgramState& ps, int mode) {
    ps.bytePtr = &kNoByte;
    if (mode != kCheckByte) {
        ps.endOfFlight = 2;
        AbandonFlight();
    }
    ps.endOfFlight = 1;
}

}  // namespace

void StartByteReader(ProgramState& ps) {
    ps.xorChecksum = 0;
    ps.bufferIndex = 0;
    ps.bufferPos = 0;
    ps.bytesConsumed = 0;
    ps.endOfFlight = 0;
    ps.bufferOverrun = 0;
    ps.bytePtr = ps.bufferLength[0] != 0 ? ps.flightBuffer[0].data() : &kNoByte;
}

void TakeLastBufferByte(ProgramState& ps, int mode) {
    ps.endOfFlight = 0;
    ps.bufferOverrun = 0;
    if (ps.bufferIndex >= kFlightBufferCount || ps.bufferPos >= ps.bufferLength[ps.bufferIndex]) {
        // Nothing was loaded under the pointer (a flight of which no byte could be read).
        EndOfData(ps, mode);
        return;
    }
    ps.xorChecksum ^= *ps.bytePtr;
    ++ps.bytesConsumed;
    if (++ps.bufferPos != ps.bufferLength[ps.bufferIndex]) {
        ++ps.bytePtr;
        return;
    }
    ps.bufferPos = 0;
    ++ps.bufferIndex;
    if (ps.bufferIndex >= kFlightBufferCount) {
        // All four buffers consumed: a flight of exactly 130,800 bytes ends here like any
        // other; only a longer one has lost bytes.
        if (ps.flightLength > kFlightBytesHeld) {
            ps.bytePtr = &kNoByte;
            ps.bufferOverrun = 1;
            AbandonFlight();
        }
        EndOfData(ps, mode);
        return;
    }
    if (ps.bufferLength[ps.bufferIndex] == 0) {
        EndOfData(ps, mode);
        return;
    }
    ps.bytePtr = ps.flightBuffer[ps.bufferIndex].data();
}

}  // namespace tarvex

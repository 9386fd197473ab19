/*
 * Unpacks a flight's fixed-size header into the program state, then derives the starting sample
 * clock and temperature units from it. ReadFlightHeader has to run first, with the same
 * flightIndex, because TakeFlightStart reads the entry it fills.
 */
#include "decompress/flight_header.h"

#include <array>

#include "records/byte_reader.h"
#include "shell/program_state.h"

namespace tarvex {

namespace {

constexpr int kFlightHeaderBytes = 15;
constexpr std::uint32_t kEngineFahrenheitBit = 1U << 28;
constexpr std::uint8_t kOutsideAirFahrenheitBit = 1U << 5;

unsigned WordAt(const std::array<std::uint8_t, kFlightHeaderBytes>& b, int offset) {
    // High byte first: 0x12 followed by 0x34 gives 0x1234.
    return static_cast<unsigned>(b[offset] << 8 | b[offset + 1]);
}

}  // namespace

void ReadFlightHeader(ProgramState& ps) {
    std::array<std::uint8_t, kFlightHeaderBytes> b{};
    for (auto& byte : b) {
        byte = *ps.bytePtr;
        TakeFlightByte(ps, kHeaderByte);
    }
    const std::size_t f = ps.flightIndex;
    ps.flightNumber[f] = static_cast<std::uint16_t>(WordAt(b, 0));
    // The low word comes first: bytes 00 01 10 00 give 0x10000001, whose bit 28 selects "F" below.
    ps.flightConfig = WordAt(b, 2) | static_cast<std::uint32_t>(WordAt(b, 4)) << 16;
    ps.flightUnitByte[f] = b[7];
    const unsigned date = WordAt(b, 10);
    const unsigned time = WordAt(b, 12);
    // Date 0x3065 unpacks to day 5, month 3, year 24; no century is added.
    ps.flightDay[f] = static_cast<std::uint8_t>(date & 31);
    ps.flightMonth[f] = static_cast<std::uint8_t>((date >> 5) & 15);
    ps.flightYear[f] = static_cast<std::uint8_t>(date >> 9);
    // Seconds are stored halved, so a stored 10 gives 20 and odd seconds cannot occur.
    ps.flightSecond[f] = static_cast<std::uint8_t>(2 * (time & 31));
    ps.flightMinute[f] = static_cast<std::uint8_t>((time >> 5) & 63);
    ps.flightHour[f] = static_cast<std::uint8_t>(time >> 11);
}

void TakeFlightStart(ProgramState& ps) {
    const std::size_t f = ps.flightIndex;
    ps.sampleHour = ps.flightHour[f];
    ps.sampleMinute = ps.flightMinute[f];
    ps.sampleSecond = ps.flightSecond[f];
    ps.engTempUnit = (ps.flightConfig & kEngineFahrenheitBit) != 0 ? "F" : "C";
    ps.oatTempUnit = (ps.flightUnitByte[f] & kOutsideAirFahrenheitBit) != 0 ? "F" : "C";
}

}  // namespace tarvex

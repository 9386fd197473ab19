/*
 * Unpacks the 15 header bytes, which are taken in one pass between starting the check and reading
 * its XOR, and picks unit labels from two flag bits. Values are extracted whether or not the check
 * passed.
 */
#include "decoding/flight_header.h"

#include <array>

namespace tarvex {

namespace {

constexpr std::uint32_t kEngineFahrenheitBit = 1U << 28;
constexpr std::uint8_t kOutsideAirFahrenheitBit = 1U << 5;

unsigned WordAt(const std::array<std::uint8_t, kFlightHeaderBytes>& b, int offset) {
    return static_cast<unsigned>(b[offset] << 8 | b[offset + 1]);
}

}  // namespace

const char* FlightHeader::EngTempUnit() const {
    return (flightConfig & kEngineFahrenheitBit) != 0 ? "F" : "C";
}

const char* FlightHeader::OatTempUnit() const {
    return (flightUnitByte & kOutsideAirFahrenheitBit) != 0 ? "F" : "C";
}

FlightHeader ReadFlightHeader(ByteReader& reader) {
    reader.StartCheckValue();
    std::array<std::uint8_t, kFlightHeaderBytes> b{};
    for (auto& byte : b) byte = reader.TakeCurrentByte(kHeaderByte);
    FlightHeader h;
    h.flightNumber = static_cast<std::uint16_t>(WordAt(b, 0));
    // The word at byte 2 is the low half and the one at byte 4 the high half, so bit 28 is bit 4
    // of b[4].
    h.flightConfig = WordAt(b, 2) | static_cast<std::uint32_t>(WordAt(b, 4)) << 16;
    h.flightUnitByte = b[7];
    const unsigned date = WordAt(b, 10);
    const unsigned time = WordAt(b, 12);
    // Day takes 5 bits, month 4 and year 7: 0xCE6F gives day 15, month 3, year 103.
    h.flightDay = static_cast<std::uint8_t>(date & 31);
    h.flightMonth = static_cast<std::uint8_t>((date >> 5) & 15);
    h.flightYear = static_cast<std::uint8_t>(date >> 9);
    h.flightSecond = static_cast<std::uint8_t>(2 * (time & 31));
    h.flightMinute = static_cast<std::uint8_t>((time >> 5) & 63);
    h.flightHour = static_cast<std::uint8_t>(time >> 11);
    h.xorChecksum = reader.XorChecksum();
    return h;
}

}  // namespace tarvex

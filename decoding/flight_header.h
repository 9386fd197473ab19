// The 15-byte header of a flight.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decoding/byte_reader.h"

namespace tarvex {

inline constexpr std::size_t kFlightHeaderBytes = 15;

// The values of one flight's header; a header that failed its check has them too, unused.
struct FlightHeader {
    std::uint16_t flightNumber = 0;
    std::uint32_t flightConfig = 0;
    std::uint8_t flightUnitByte = 0;
    std::uint8_t flightDay = 0;
    std::uint8_t flightMonth = 0;
    std::uint8_t flightYear = 0;
    std::uint8_t flightSecond = 0;
    std::uint8_t flightMinute = 0;
    std::uint8_t flightHour = 0;
    // The XOR of all 15 bytes: 0 when the header passed.
    std::uint8_t xorChecksum = 0;

    // "F" or "C": engine temperatures by bit 28 of the configuration, outside air by bit 5 of
    // the unit byte.
    const char* EngTempUnit() const;
    const char* OatTempUnit() const;
};

// Consumes the 15 header bytes through the reader (mode 3), which starts the flight's check.
FlightHeader ReadFlightHeader(ByteReader& reader);

}  // namespace tarvex

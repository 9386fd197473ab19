// The same flight downloaded more than once (in one data file or in several) is counted once:
// a flight is its aircraft, number, date and start time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "decoding/flight_header.h"

namespace tarvex {

struct FlightIdentity {
    std::string aircraft;
    std::uint16_t number = 0;
    std::uint8_t year = 0, month = 0, day = 0;
    std::uint8_t hour = 0, minute = 0, second = 0;

    auto Tied() const { return std::tie(aircraft, number, year, month, day, hour, minute, second); }
    bool operator<(const FlightIdentity& other) const { return Tied() < other.Tied(); }
};

FlightIdentity IdentityOf(const std::string& aircraft, const FlightHeader& header);

// One copy of a flight as found.
struct FlightCopy {
    FlightIdentity identity;
    bool sound = false;  // every record passed its check and the flight was not cut short
    std::size_t samples = 0;
};

// The copies that count, as indexes into copies, one per flight in the order each flight is
// first found: the sound copy, else the longest; of equals, the first found.
std::vector<std::size_t> CopiesCountedOnce(std::span<const FlightCopy> copies);

}  // namespace tarvex

// The same flight downloaded more than once (in one data file or in several) is counted once:
// a flight is its aircraft, number, date and start time. Every program that counts flights or
// knows a flight converted uses this identity and this rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "decoding/flight_header.h"
#include "decoding/header_lines.h"

namespace tarvex {

// Blanks around the aircraft line's text do not count, and of the date and time fields only
// their last two digits do: a CSV file's header (and the report) shows them so, and its flight
// is the same flight.
struct FlightIdentity {
    std::string aircraft;
    std::uint16_t number = 0;
    std::uint8_t year = 0;  // from 1900
    std::uint8_t month = 0, day = 0;
    std::uint8_t hour = 0, minute = 0, second = 0;

    auto Compared() const {
        constexpr int kShown = 100;
        return std::make_tuple(AircraftCompared(), number, year % kShown, month % kShown,
                               day % kShown, hour % kShown, minute % kShown, second % kShown);
    }
    std::string_view AircraftCompared() const;
    bool operator==(const FlightIdentity& other) const { return Compared() == other.Compared(); }
    bool operator<(const FlightIdentity& other) const { return Compared() < other.Compared(); }
};

FlightIdentity IdentityOf(std::string_view aircraft, const FlightHeader& header);
FlightIdentity IdentityOf(const HeaderValues& values, const FlightHeader& header);

// One copy of a flight as found. Copies are given in the order found: data file by data file as
// given, each file's flights in its directory's order.
struct FlightCopy {
    FlightIdentity identity;
    bool sound = false;  // every record passed its check and the flight was not cut short
    std::size_t samples = 0;
    std::size_t bytes = 0;  // of the flight, as present in its data file
    std::string fileName;   // of its data file, without the folder
};

// For each copy, the index of the copy its flight is counted by (its own when it is that one):
// a sound copy over a damaged or cut-short one, then the one with more samples, then more
// bytes, then the one of the data file first by name, so that the order the files are given in
// does not matter; of copies in one file (or files of one name), the first found.
std::vector<std::size_t> CopiesUsed(std::span<const FlightCopy> copies);

// The copies that count, as indexes into copies, one per flight in the order each flight is
// first found.
std::vector<std::size_t> CopiesCountedOnce(std::span<const FlightCopy> copies);

}  // namespace tarvex

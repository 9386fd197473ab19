/*
 * Settles which copy of a flight counts in two passes over the copies, with a map ordered by
 * FlightIdentity's comparison. The first pass finds the winning index for each identity, and the
 * second gives every copy its flight's winner. CopiesCountedOnce then drops the repeats from that
 * list.
 */
#include "decoding/repeated_flights.h"

#include <map>
#include <set>

namespace tarvex {

std::string_view FlightIdentity::AircraftCompared() const {
    const std::size_t first = aircraft.find_first_not_of(' ');
    // An aircraft text that is empty or all blanks compares as empty.
    if (first == std::string::npos) return {};
    const std::size_t last = aircraft.find_last_not_of(' ');
    return std::string_view(aircraft).substr(first, last - first + 1);
}

FlightIdentity IdentityOf(std::string_view aircraft, const FlightHeader& header) {
    return {std::string(aircraft), header.flightNumber, header.flightYear,   header.flightMonth,
            header.flightDay,      header.flightHour,   header.flightMinute, header.flightSecond};
}

FlightIdentity IdentityOf(const HeaderValues& values, const FlightHeader& header) {
    return IdentityOf(values.aircraftId, header);
}

namespace {

// Whether candidate, found after kept, is used instead of it.
bool Better(const FlightCopy& candidate, const FlightCopy& kept) {
    if (candidate.sound != kept.sound) return candidate.sound;
    if (candidate.samples != kept.samples) return candidate.samples > kept.samples;
    if (candidate.bytes != kept.bytes) return candidate.bytes > kept.bytes;
    // Equal names give false, so on a full tie the copy already kept stays.
    return candidate.fileName < kept.fileName;
}

}  // namespace

std::vector<std::size_t> CopiesUsed(std::span<const FlightCopy> copies) {
    std::map<FlightIdentity, std::size_t> usedOf;  // the copy used so far for each flight
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const auto [at, isNew] = usedOf.try_emplace(copies[i].identity, i);
        if (!isNew && Better(copies[i], copies[at->second])) at->second = i;
    }
    std::vector<std::size_t> used(copies.size());
    // Needs its own pass, as a later copy can still replace the winner: two copies of one flight
    // with 10 and 20 samples, otherwise alike, give {1, 1}.
    for (std::size_t i = 0; i < copies.size(); ++i) used[i] = usedOf.at(copies[i].identity);
    return used;
}

std::vector<std::size_t> CopiesCountedOnce(std::span<const FlightCopy> copies) {
    std::set<std::size_t> listed;
    std::vector<std::size_t> counted;
    for (std::size_t used : CopiesUsed(copies)) {
        // Winners {2, 1, 2} give {2, 1}: the order is not sorted by index.
        if (listed.insert(used).second) counted.push_back(used);
    }
    return counted;
}

}  // namespace tarvex

#include "decoding/repeated_flights.h"

#include <map>

namespace tarvex {

FlightIdentity IdentityOf(const std::string& aircraft, const FlightHeader& header) {
    return {aircraft,         header.flightNumber, header.flightYear,   header.flightMonth,
            header.flightDay, header.flightHour,   header.flightMinute, header.flightSecond};
}

namespace {

bool Better(const FlightCopy& candidate, const FlightCopy& kept) {
    if (candidate.sound != kept.sound) return candidate.sound;
    return candidate.samples > kept.samples;
}

}  // namespace

std::vector<std::size_t> CopiesCountedOnce(std::span<const FlightCopy> copies) {
    std::map<FlightIdentity, std::size_t> slotOf;  // the flight's place in `kept`
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const auto [at, isNew] = slotOf.try_emplace(copies[i].identity, kept.size());
        if (isNew) {
            kept.push_back(i);
        } else if (Better(copies[i], copies[kept[at->second]])) {
            kept[at->second] = i;
        }
    }
    return kept;
}

}  // namespace tarvex

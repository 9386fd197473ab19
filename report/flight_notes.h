// Notes that point a mechanic at one probe or cylinder of one flight. Each note carries the
// rule that made it, in words, so the reader can judge it.
#pragma once

#include <array>
#include <deque>
#include <string>
#include <vector>

#include "report/flight_samples.h"
#include "report/flight_statistics.h"

namespace tarvex::report {

// A probe reads "not available" for this many samples in a row (one minute) before it is
// noted; shorter gaps are common and are only counted.
inline constexpr std::size_t kDropoutSamples = 10;
// A jump between two consecutive samples larger than this (in degrees F; 5/9 of it in C) is
// noted as an erratic probe: heads and exhausts do not change that fast.
inline constexpr int kErraticEgtJumpF = 200;
inline constexpr int kErraticChtJumpF = 50;
// A cylinder is unusual as the hottest when it led in under one in five of the last twenty
// flights before (at least five of them): an engine's leading cylinder changes slowly.
inline constexpr int kLeaderHistoryFlights = 5;
inline constexpr std::size_t kLeaderWindow = 20;

struct FlightNote {
    std::string text;  // plain text, for the page and the table
};

// Dropouts and erratic probes of one flight's EGT, CHT, TIT, oil and CDT channels.
std::vector<FlightNote> ProbeNotes(const FlightSamples& flight);

// How often each cylinder of an engine had the highest CHT and EGT peak in the flights so far.
struct LeaderHistory {
    std::deque<int> chtLeaders, egtLeaders;  // the leading cylinder of each recent flight
};

// Notes on a cylinder that leads in this flight but seldom did before, then adds the flight to
// the history.
std::vector<FlightNote> LeaderNotes(const EngineStatistics& engine, const char* engineName,
                                    LeaderHistory& history);

}  // namespace tarvex::report

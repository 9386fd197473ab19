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
// flights before (at least five of them): an engine's leading cylinder changes slowly. A
// cylinder leads a flight only by this margin (degrees F; 5/9 of it in C) over the next: a
// probe's reading wanders by a few degrees, and a tie has no leader.
inline constexpr int kLeaderHistoryFlights = 5;
inline constexpr std::size_t kLeaderWindow = 20;
inline constexpr int kLeaderMarginF = 5;

struct FlightNote {
    std::string text;  // plain text, for the page and the table
};

// Dropouts and erratic probes of one flight's EGT, CHT, TIT, oil and CDT channels.
std::vector<FlightNote> ProbeNotes(const FlightSamples& flight);

// How often each cylinder of an engine had the highest CHT and EGT peak in the flights so far,
// in time order.
struct LeaderHistory {
    // The leading cylinder of each recent flight; 0 where none led by the margin.
    std::deque<int> chtLeaders, egtLeaders;
};

// The cylinder whose peak is highest by the margin (in `unit`); 0 for none or a tie. The one
// it names is the flights table's "cyl" of the engine's highest peak.
int LeadingCylinder(const std::array<Peak, kMaxCylinders>& peaks, char unit);

// A note when a cylinder starts leading (it did not lead the flight before) that seldom led
// in the flights before, then adds the flight to the history.
std::vector<FlightNote> LeaderNotes(const EngineStatistics& engine, const char* engineName,
                                    char unit, LeaderHistory& history);

}  // namespace tarvex::report

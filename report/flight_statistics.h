// The figures of a flight that matter to a pilot: its peaks and the time spent beyond each of
// the monitor's alarm limits. Samples marked not available take no part: they are never zero.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "report/flight_samples.h"

namespace tarvex::report {

struct Peak {
    bool present = false;  // false when the flight has no available sample of it
    std::int32_t raw = 0;
    double value = 0;  // as shown (tenths divided out)
    int cylinder = 0;  // for EGT and CHT peaks: the cylinder, from 1
    std::size_t sample = 0;
};

struct EngineStatistics {
    EngineSide side = EngineSide::kSingle;
    Peak egtHigh, chtHigh, titHigh, oilHigh, spreadHigh;
    Peak coolingFastest;  // degrees per minute of cooling: the CLD value with its sign turned
    // Samples beyond each limit that this engine's channels crossed (not Vhi and Vlo).
    std::array<std::size_t, kAlarmLimitCount> samplesBeyond{};
};

struct FlightStatistics {
    Peak voltsLow, voltsHigh;
    std::vector<EngineStatistics> engines;  // one, or left and right for a twin
    // Per limit, the samples in which any channel was beyond it, each sample counted once.
    std::array<std::size_t, kAlarmLimitCount> samplesBeyond{};
};

inline double MinutesOf(std::size_t samples) {
    return static_cast<double>(samples) * kSampleSeconds / 60.0;
}

// Whether a peak lies beyond its limit (above a high limit, below Vlo).
bool PeakBeyond(const Peak& peak, AlarmLimit limit, const AlarmLimits& limits);

FlightStatistics ComputeFlightStatistics(const FlightSamples& flight, const AlarmLimits& limits);

}  // namespace tarvex::report

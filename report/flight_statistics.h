// The figures of a flight that matter to a pilot: its peaks and the time spent beyond each of
// the monitor's alarm limits. Samples marked not available take no part: they are never zero.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include <string_view>

#include "report/flight_phases.h"
#include "report/flight_samples.h"
#include "report/lean_test.h"

namespace tarvex::report {

struct Peak {
    bool present = false;  // false when the flight has no available sample of it
    std::int32_t raw = 0;
    double value = 0;  // as shown (tenths divided out)
    int cylinder = 0;  // for EGT and CHT peaks: the cylinder, from 1
    std::size_t sample = 0;
};

inline constexpr int kMaxCylinders = 9;

struct EngineStatistics {
    EngineSide side = EngineSide::kSingle;
    Peak egtHigh, chtHigh, titHigh, oilHigh, oilLow, spreadHigh, oilPressureLow;
    Peak cdtHigh, iatHigh;
    // Degrees per minute of cooling: the CLD value with its sign turned. Only cooling counts:
    // a flight whose heads only warmed has none.
    Peak coolingFastest;
    Peak fuelUsed;  // the highest fuel-used reading: what the flight burned
    std::array<Peak, kMaxCylinders> egtByCylinder{}, chtByCylinder{};
    // Samples beyond each limit that this engine's channels crossed (not Vhi and Vlo).
    std::array<std::size_t, kAlarmLimitCount> samplesBeyond{};
    CruiseValues cruise;  // over the flight's cruise; none present without one
    LeanTest lean;
};

struct FlightStatistics {
    Peak voltsLow, voltsHigh;
    std::vector<EngineStatistics> engines;  // one, or left and right for a twin
    // Per limit, the samples in which any channel was beyond it, each sample counted once.
    std::array<std::size_t, kAlarmLimitCount> samplesBeyond{};
    PhaseBasis phaseBasis = PhaseBasis::kNothing;
    std::size_t cruiseSamples = 0;
    std::vector<PhaseSpan> phaseSpans;  // kept for the flight's charts
};

// The time a count of samples stands for within a flight of sampleCount samples: six seconds
// each, but never more than the flight lasted ((sampleCount - 1) x 6 s).
inline double MinutesOf(std::size_t samples, std::size_t sampleCount) {
    const std::size_t intervals = sampleCount > 0 ? sampleCount - 1 : 0;
    return static_cast<double>(samples < intervals ? samples : intervals) * kSampleSeconds / 60.0;
}

// The alarm limits as they apply to a flight recorded in flightUnit, when the monitor's limits
// are in limitUnit: temperatures converted, rates and spreads scaled, volts unchanged.
AlarmLimits LimitsInUnit(const AlarmLimits& limits, char limitUnit, char flightUnit);

// Whether a peak lies beyond its limit (above a high limit, below Vlo).
bool PeakBeyond(const Peak& peak, AlarmLimit limit, const AlarmLimits& limits);

// fuelUnit: the data file's, which the lean test's rules are taken in.
FlightStatistics ComputeFlightStatistics(const FlightSamples& flight, const AlarmLimits& limits,
                                         std::string_view fuelUnit = "GPH");

}  // namespace tarvex::report

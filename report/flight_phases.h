// The phases of a flight (ground, take-off and climb, cruise, descent) and the engine's mean
// values over its cruise. A peak comes from a take-off or a climb and an oil pressure low from
// idle; the same phase compared across months is what tells an engine's health.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "report/flight_samples.h"

namespace tarvex::report {

enum class FlightPhase : std::uint8_t { kGround, kClimb, kCruise, kDescent };

// The rules, as the page states them (PhaseRulesText reads these).
inline constexpr double kCruiseBandPercent = 3.0;  // of the median
inline constexpr int kCruiseMinimumMinutes = 5;
inline constexpr int kGroundRpmBelow = 1600;

// What the phases were found from: the power settings, or, where the flight holds no RPM and
// MAP, the temperatures.
enum class PhaseBasis : std::uint8_t { kRpmAndMap, kEgtAndCht, kNothing };

struct FlightPhases {
    PhaseBasis basis = PhaseBasis::kNothing;
    std::vector<FlightPhase> ofSample;  // one per sample
    std::size_t cruiseSamples = 0;

    bool HasCruise() const { return cruiseSamples > 0; }
};

// A stretch of a flight in one phase, as its charts shade it (ground is not shaded).
struct PhaseSpan {
    FlightPhase phase = FlightPhase::kCruise;
    std::size_t first = 0, last = 0;  // samples
};

// The flight's stretches of take-off and climb, cruise and descent, in time order.
std::vector<PhaseSpan> PhaseSpansOf(const FlightPhases& phases);

// The phases of a flight's samples, from its first engine's columns (a twin's left engine).
FlightPhases FindFlightPhases(const FlightSamples& flight);

struct MeanValue {
    bool present = false;  // false when no cruise sample holds the channel
    double value = 0;      // as shown (tenths divided out)
};

inline constexpr int kCruiseCylinders = 9;

struct CruiseValues {
    std::array<MeanValue, kCruiseCylinders> cht{}, egt{};
    MeanValue oil, oilPressure, fuelFlow, rpm, map;
};

// The engine's channels averaged over the cruise samples (not-available samples left out).
// RPM and MAP of a single engine are its own; of a twin, each side's.
CruiseValues CruiseValuesOf(const FlightSamples& flight, const FlightPhases& phases,
                            EngineSide side);

// The rules in words, for the page.
std::string PhaseRulesText();

}  // namespace tarvex::report

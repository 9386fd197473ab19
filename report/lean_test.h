// The lean test: in the cruise the pilot leans the mixture slowly, and each cylinder's EGT rises
// to its peak and falls beyond it. The order in which the cylinders peak, and the fuel flow
// between the first and the last to peak, tell how evenly the engine shares out its fuel.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "report/flight_phases.h"
#include "report/flight_samples.h"

namespace tarvex::report {

// The rules, as the page states them (LeanTestRulesText reads these). Fuel flows are given in
// GPH and taken in the file's own unit.
inline constexpr double kLeanDropGph = 1.5;
inline constexpr int kLeanWithinMinutes = 3;
inline constexpr double kLeanStepMostGph = 0.5;  // no sample further below the one before
inline constexpr double kLeanRiseMostGph = 0.1;  // nor further above the lowest before it
inline constexpr double kLeanFitGph = 0.5;       // the peak's fit: readings this near the highest
inline constexpr double kLeanClearPeakF = 10;    // above both ends of the sweep; 5/9 of it in C

// A file's fuel unit per US gallon (of avgas, for the weights).
struct FuelUnitScale {
    std::string_view unit;
    double perGallon;
};
inline constexpr std::array<FuelUnitScale, 4> kFuelUnitScales{{
    {"GPH", 1.0},
    {"LPH", 3.785},
    {"PPH", 6.0},
    {"KPH", 2.72},
}};
// 1 for a unit not known.
double FuelPerGallon(std::string_view fuelUnit);

struct CylinderPeak {
    int cylinder = 0;
    bool clear = false;
    double fuelFlow = 0, egt = 0;  // at the peak, when clear
};

struct LeanTest {
    bool found = false;
    std::size_t first = 0, last = 0;  // the sweep's samples
    std::vector<CylinderPeak> peaks;  // by cylinder number

    // The cylinders with a clear peak, the first to peak (at the richest mixture) first.
    std::vector<int> Order() const;
    // The fuel flow between the first and the last clear peak; 0 with fewer than two.
    double Spread() const;
    std::vector<int> Unclear() const;
};

// The largest lean sweep of one engine's fuel flow (a twin: of `side`), in the file's fuel unit.
LeanTest FindLeanTest(const FlightSamples& flight, const FlightPhases& phases, EngineSide side,
                      std::string_view fuelUnit);

// "peak order 2, 5, 1, 3, 6, 4; spread 1.0 GPH", and "no clear peak for cyl 3, 6".
std::string LeanTestText(const LeanTest& test, std::string_view fuelUnit);
std::string LeanTestRulesText(std::string_view fuelUnit, char engineUnit);

struct EngineStatistics;

// A charted flight's lean tests, engine by engine, each with its chart of EGT against fuel
// flow; empty when no engine has one.
std::string LeanTestSection(const std::vector<EngineStatistics>& engines,
                            const FlightSamples& flight, std::string_view fuelUnit);

}  // namespace tarvex::report

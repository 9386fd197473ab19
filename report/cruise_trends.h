// Slow drifts of an engine's cruise values across an aircraft's flights: a cylinder's head
// warming flight after flight, or oil pressure sinking, long before a limit is crossed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "report/report_page.h"

namespace tarvex::report {

// The rules, as the page states them (CruiseTrendRulesText reads these).
inline constexpr std::size_t kTrendFlights = 20;
inline constexpr std::size_t kTrendFewestFlights = 10;
inline constexpr double kChtTrendPerFlightF = 0.5;         // 5/9 of it in C
inline constexpr double kOilPressureTrendPerFlight = 0.2;  // psi

struct CruiseTrend {
    std::string text;
};

// A note for each cylinder's cruise CHT and each engine's cruise oil pressure whose slope over
// the last flights with that value (in time order; the median of the slopes between every two of
// them) is beyond its threshold. Temperatures are taken in the history's unit
// (HistoryEngineUnit).
std::vector<CruiseTrend> CruiseTrends(const std::vector<const FlightSummary*>& flights);

std::string CruiseTrendRulesText(char unit);

}  // namespace tarvex::report

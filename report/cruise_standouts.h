// A flight whose cruise value lies far from what the engine usually shows in cruise: a head
// running hot in one flight, a drop in oil pressure, before any trend would show it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "report/flight_notes.h"
#include "report/report_page.h"

namespace tarvex::report {

// The rules, as the page states them (CruiseStandOutRulesText reads these). The usual is the
// median of the previous flights with the value; the spread their median absolute deviation
// from it. Floors keep an engine that flies very evenly from being noted for a few degrees.
inline constexpr std::size_t kStandOutFlights = 20;
inline constexpr std::size_t kStandOutFewestFlights = 10;
inline constexpr double kStandOutSpreads = 3.0;
inline constexpr double kStandOutChtFloorF = 20;  // 5/9 of each in C
inline constexpr double kStandOutEgtFloorF = 50;
inline constexpr double kStandOutOilFloorF = 15;
inline constexpr double kStandOutOilPressureFloor = 5;  // psi

// For each flight (in the order given, which is time order), the notes of its cruise values
// (each cylinder's CHT and EGT, oil temperature and pressure, per engine) that stand out from
// the previous flights'. Temperatures are compared in `unit`. Damaged flights take no part.
std::vector<std::vector<FlightNote>> CruiseStandOuts(
    const std::vector<const FlightSummary*>& flights, char unit);

std::string CruiseStandOutRulesText(char unit);

}  // namespace tarvex::report

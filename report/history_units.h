// An aircraft's flights need not share a unit: its monitor may be set over from °F to °C, its
// data files may count fuel in GPH or in LPH. Its history charts, fits and compares them in
// one unit, the one most of its flights were recorded in; and per engine side of a twin.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "report/report_page.h"

namespace tarvex::report {

// The engine unit of most of the flights; on a tie, the most recent flight's.
char HistoryEngineUnit(const std::vector<const FlightSummary*>& flights);

// A temperature, and a difference of two, from one unit into another.
double DegreesIn(double degrees, char from, char to);
double DegreeDifferenceIn(double difference, char from, char to);

// A fuel amount counted by a flow unit ("GPH", "LPH", "PPH", "KPH") in another: volumes
// convert between themselves, and masses; a volume and a mass do not (no density is known).
std::optional<double> FuelIn(double amount, const std::string& fromFlow, const std::string& toFlow);

// The engine sides the flights have, left before right.
std::vector<EngineSide> SidesOf(const std::vector<const FlightSummary*>& flights);

// What a note of an engine's value begins with: "left engine: ", "right engine: ", or nothing
// for a single engine.
const char* EngineNoteLead(EngineSide side);

}  // namespace tarvex::report

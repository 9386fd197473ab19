/*
 * Converts temperatures and fuel amounts between units, and finds the unit and the engine sides
 * that a set of flights has. The functions keep no state and leave the flights unchanged.
 */
#include "report/history_units.h"

#include <algorithm>
#include <map>

namespace tarvex::report {

namespace {

constexpr double kLitresPerGallon = 3.785411784;  // US gallon
constexpr double kKilogramsPerPound = 0.45359237;

struct FuelMeasure {
    bool volume;
    double perUnit;  // litres or kilograms in one unit
};

// The match is exact, capitals included; any other text has no measure.
std::optional<FuelMeasure> MeasureOf(const std::string& flow) {
    if (flow == "GPH") return FuelMeasure{true, kLitresPerGallon};
    if (flow == "LPH") return FuelMeasure{true, 1};
    if (flow == "PPH") return FuelMeasure{false, kKilogramsPerPound};
    if (flow == "KPH") return FuelMeasure{false, 1};
    return std::nullopt;
}

}  // namespace

char HistoryEngineUnit(const std::vector<const FlightSummary*>& flights) {
    if (flights.empty()) return 'F';
    std::map<char, std::size_t> count;
    for (const FlightSummary* f : flights) ++count[f->engineUnit];
    // Starting from the last flight's unit, only a larger count replaces it: one F flight, then
    // one C flight, gives C. The flights must therefore come oldest first.
    char unit = flights.back()->engineUnit;
    for (const auto& [u, n] : count) {
        if (n > count[unit]) unit = u;
    }
    return unit;
}

// Any target other than 'C' is taken as Fahrenheit.
double DegreesIn(double degrees, char from, char to) {
    if (from == to) return degrees;
    return to == 'C' ? (degrees - 32) * 5 / 9 : degrees * 9 / 5 + 32;
}

// No offset of 32, as it cancels out in a difference: 90 °F apart is 50 °C apart.
double DegreeDifferenceIn(double difference, char from, char to) {
    if (from == to) return difference;
    return to == 'C' ? difference * 5 / 9 : difference * 9 / 5;
}

std::optional<double> FuelIn(double amount, const std::string& fromFlow,
                             const std::string& toFlow) {
    // Comes before the lookup, so an amount in an unknown unit still passes when both units are
    // the same.
    if (fromFlow == toFlow) return amount;
    const std::optional<FuelMeasure> from = MeasureOf(fromFlow);
    const std::optional<FuelMeasure> to = MeasureOf(toFlow);
    if (!from || !to || from->volume != to->volume) return std::nullopt;
    // 10 gallons into litres: 10 x 3.785411784 / 1 = 37.85.
    return amount * from->perUnit / to->perUnit;
}

std::vector<EngineSide> SidesOf(const std::vector<const FlightSummary*>& flights) {
    std::vector<EngineSide> sides;
    for (const FlightSummary* f : flights) {
        for (const EngineStatistics& e : f->stats.engines) {
            if (std::find(sides.begin(), sides.end(), e.side) == sides.end())
                sides.push_back(e.side);
        }
    }
    std::sort(sides.begin(), sides.end());
    return sides;
}

const char* EngineNoteLead(EngineSide side) {
    return side == EngineSide::kLeft    ? "left engine: "
           : side == EngineSide::kRight ? "right engine: "
                                        : "";
}

}  // namespace tarvex::report

#include "report/cruise_trends.h"

#include <gtest/gtest.h>

#include "report/number_text.h"

namespace tarvex::report {
namespace {

// A wobble that sums to nothing and has no slope of its own over each four flights, so the
// fitted slope of a series is exactly its drift.
constexpr double kWobble[4] = {0.6, -0.6, -0.6, 0.6};

// Flights whose cruise CHT of cylinders 1-4 sits at 350 + 5c, with `chtDrift` per flight on
// cylinder 3 and `oilDrift` on the oil pressure, over the last `recent` flights; the flights
// before them (`older`) are far off, so a fit over more than the window would show.
std::vector<FlightSummary> Flights(std::size_t older, std::size_t recent, double chtDrift,
                                   double oilDrift, char unit = 'F') {
    std::vector<FlightSummary> flights(older + recent);
    for (std::size_t i = 0; i < flights.size(); ++i) {
        FlightSummary& f = flights[i];
        f.engineUnit = unit;
        f.sampleCount = 600;
        f.stats.cruiseSamples = 400;
        f.stats.engines.resize(1);
        CruiseValues& v = f.stats.engines[0].cruise;
        const double wobble = kWobble[(i < older ? i : i - older) % 4];
        const double step = i < older ? -30.0 : static_cast<double>(i - older);
        for (std::size_t c = 0; c < 4; ++c) v.cht[c] = {true, 350 + 5.0 * c + wobble};
        v.cht[2].value += chtDrift * step;
        v.oilPressure = {true, 65 + wobble / 4 + oilDrift * step};
    }
    return flights;
}

// Steady flights but the oldest, hot on cylinder 3 and low on oil pressure (an exceedance): a
// least-squares line through them falls by 1.3 °F and 0.5 psi a flight.
std::vector<FlightSummary> OneUnusualFlight() {
    std::vector<FlightSummary> flights = Flights(0, 20, 0, 0);
    flights.front().stats.engines[0].cruise.cht[2].value += 90;
    flights.front().stats.engines[0].cruise.oilPressure.value -= 35;
    return flights;
}

std::vector<std::string> TrendTexts(const std::vector<FlightSummary>& flights) {
    std::vector<const FlightSummary*> in;
    for (const FlightSummary& f : flights) in.push_back(&f);
    std::vector<std::string> out;
    for (const CruiseTrend& t : CruiseTrends(in)) out.push_back(t.text);
    return out;
}

TEST(CruiseTrends, NotesTheDriftingCylinderAndOilPressureAndNothingElse) {
    struct Case {
        const char* name;
        std::vector<FlightSummary> flights;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"cyl 3 rising, oil pressure falling, after five flights far off",
         Flights(5, 20, 1.0, -0.3),
         {"cyl 3 cruise CHT rising 1.0 \u00B0F a flight over the last 20 flights (+19 \u00B0F)",
          "cruise oil pressure falling 0.30 psi a flight over the last 20 flights (-5.7 psi)"}},
        {"steady", Flights(0, 30, 0, 0), {}},
        {"one unusual flight among steady ones", OneUnusualFlight(), {}},
        {"just within the thresholds",
         Flights(0, 20, 0.95 * kChtTrendPerFlightF, -0.95 * kOilPressureTrendPerFlight),
         {}},
        {"fewer flights than a trend needs", Flights(0, kTrendFewestFlights - 1, 3.0, -1.0), {}},
        {"Celsius: the threshold is 5/9 of it",
         Flights(0, 12, 0.4, 0, 'C'),
         {"cyl 3 cruise CHT rising 0.4 \u00B0C a flight over the last 12 flights (+4 \u00B0C)"}},
    };
    for (const Case& c : cases) EXPECT_EQ(TrendTexts(c.flights), c.expected) << c.name;
}

TEST(CruiseTrends, FlightsWithoutACruiseAreLeftOutOfTheFit) {
    std::vector<FlightSummary> flights = Flights(0, 20, 1.0, 0);
    // Every other flight loses its cruise: the fit then spans the last 20 with one.
    std::vector<FlightSummary> mixed;
    for (FlightSummary& f : flights) {
        mixed.push_back(f);
        FlightSummary none = f;
        none.stats.cruiseSamples = 0;
        none.stats.engines[0].cruise = {};
        mixed.push_back(none);
    }
    EXPECT_EQ(TrendTexts(mixed),
              std::vector<std::string>{
                  "cyl 3 cruise CHT rising 1.0 \u00B0F a flight over the last 20 flights (+19 "
                  "\u00B0F)"});
}

TEST(CruiseTrends, TheRulesInWordsAreTheRulesInTheCode) {
    const std::string rules = CruiseTrendRulesText('F');
    EXPECT_NE(rules.find("last " + std::to_string(kTrendFlights) + " flights"), std::string::npos);
    EXPECT_NE(rules.find(Fixed(kChtTrendPerFlightF, 1) + " \u00B0F"), std::string::npos);
    EXPECT_NE(rules.find(Fixed(kOilPressureTrendPerFlight, 2) + " psi"), std::string::npos);
}

}  // namespace
}  // namespace tarvex::report

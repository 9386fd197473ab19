/*
 * Looks for steady drifts in an aircraft's cruise values and words each one it finds as a line for
 * the page. CruiseTrends settles one temperature unit for the whole history, then goes engine by
 * engine through the cylinders' CHT and the oil pressure. For each it gathers the recent values,
 * newest flights first, takes a robust slope and hands it to a threshold test that writes the
 * note. The flights must come in time order, since the values' order alone decides the slope's
 * sign. The rules text is built from the same constants as the test, so the two stay in step.
 */
#include "report/cruise_trends.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "report/history_units.h"
#include "report/number_text.h"
#include "report/page_text.h"

namespace tarvex::report {

namespace {

// The slope of a straight line through the values against their place: the median of the slopes
// between every two of them, so that one hot or cold flight among steady ones (an exceedance, a
// flight in rain) does not make a trend, as it does in a least-squares fit.
double SlopeOf(const std::vector<double>& values) {
    // Values 300, 301, 340, 303 give slopes 1, 20, 1, 39, 1 and -37; their median is 1, so the
    // single 340 does not count.
    std::vector<double> slopes;
    slopes.reserve(values.size() * values.size() / 2);
    for (std::size_t i = 0; i < values.size(); ++i) {
        for (std::size_t j = i + 1; j < values.size(); ++j)
            slopes.push_back((values[j] - values[i]) / static_cast<double>(j - i));
    }
    // Fewer than two values make no pair, and the median below needs at least one slope.
    if (slopes.empty()) return 0;
    const auto middle = slopes.begin() + static_cast<std::ptrdiff_t>(slopes.size() / 2);
    std::nth_element(slopes.begin(), middle, slopes.end());
    if (slopes.size() % 2 == 1) return *middle;
    // With an even count the median lies between two slopes. nth_element leaves nothing greater
    // before `middle`, so the largest of that front part is the other one.
    return (*middle + *std::max_element(slopes.begin(), middle)) / 2;
}

const EngineStatistics* EngineOf(const FlightSummary& f, EngineSide side) {
    for (const EngineStatistics& e : f.stats.engines) {
        if (e.side == side) return &e;
    }
    return nullptr;
}

using ValueOf = std::function<const MeanValue*(const EngineStatistics&)>;

// The last kTrendFlights values of one quantity, oldest first; temperatures in `unit`.
std::vector<double> RecentValues(const std::vector<const FlightSummary*>& flights, EngineSide side,
                                 const ValueOf& valueOf, bool temperature, char unit) {
    std::vector<double> out;
    // The limit counts values found, not flights looked at: flights without the value are passed
    // over, and the walk goes further back to fill the list.
    for (auto f = flights.rbegin(); f != flights.rend() && out.size() < kTrendFlights; ++f) {
        const EngineStatistics* e = EngineOf(**f, side);
        const MeanValue* v = e != nullptr ? valueOf(*e) : nullptr;
        if (v == nullptr || !v->present) continue;
        // Each value is converted from its own flight's unit, so a change of the monitor's unit
        // does not look like a jump.
        out.push_back(temperature ? DegreesIn(v->value, (*f)->engineUnit, unit) : v->value);
    }
    std::reverse(out.begin(), out.end());
    return out;
}

std::string Signed(double v, int decimals) {
    return (v >= 0 ? "+" : "-") + Fixed(std::abs(v), decimals);
}

// `temperature` decides the conversion, the threshold, the unit shown and the number of decimals
// together.
struct TrendedValue {
    std::string name;  // "cyl 3 cruise CHT"
    ValueOf valueOf;
    bool temperature;
};

void NoteTrend(std::vector<CruiseTrend>& notes, const std::vector<double>& values,
               const TrendedValue& q, const std::string& engine, char unit) {
    if (values.size() < kTrendFewestFlights) return;
    const double slope = SlopeOf(values);
    // A slope is a difference of temperatures, so only the factor 5/9 applies, without the offset
    // of 32: 0.5 F a flight is about 0.28 C.
    const double threshold = q.temperature
                                 ? (unit == 'C' ? kChtTrendPerFlightF * 5 / 9 : kChtTrendPerFlightF)
                                 : kOilPressureTrendPerFlight;
    // A slope exactly at the threshold is not noted.
    if (std::abs(slope) <= threshold) return;
    const std::string u = q.temperature ? std::string("\u00B0") + unit : "psi";
    const int decimals = q.temperature ? 1 : 2;
    // The change from the first to the last value spans one step fewer than there are values: 0.8
    // a flight over 20 flights is 15.2, shown as +15.
    const double change = slope * static_cast<double>(values.size() - 1);
    notes.push_back({engine + q.name + (slope > 0 ? " rising " : " falling ") +
                     Fixed(std::abs(slope), decimals) + " " + u + " a flight over the last " +
                     std::to_string(values.size()) + " flights (" +
                     Signed(change, q.temperature ? 0 : 1) + " " + u + ")"});
}

}  // namespace

std::vector<CruiseTrend> CruiseTrends(const std::vector<const FlightSummary*>& flights) {
    std::vector<CruiseTrend> notes;
    if (flights.empty()) return notes;
    const char unit = HistoryEngineUnit(flights);
    const std::vector<EngineSide> sides = SidesOf(flights);
    std::vector<TrendedValue> quantities;
    for (std::size_t c = 0; c < kCruiseCylinders; ++c) {
        // `c` is captured by value because the lambda is called after this loop has ended.
        quantities.push_back({"cyl " + std::to_string(c + 1) + " cruise CHT",
                              [c](const EngineStatistics& e) { return &e.cruise.cht[c]; }, true});
    }
    quantities.push_back({"cruise oil pressure",
                          [](const EngineStatistics& e) { return &e.cruise.oilPressure; }, false});
    for (const EngineSide side : sides) {
        const std::string engine = EngineNoteLead(side);
        for (const TrendedValue& q : quantities) {
            NoteTrend(notes, RecentValues(flights, side, q.valueOf, q.temperature, unit), q, engine,
                      unit);
        }
    }
    return notes;
}

std::string CruiseTrendRulesText(char unit) {
    // This must stay the same conversion as in NoteTrend, or the page would state another
    // threshold than the one applied.
    const double cht = unit == 'C' ? kChtTrendPerFlightF * 5 / 9 : kChtTrendPerFlightF;
    return "A straight line is fitted to each cylinder's cruise CHT and to the cruise oil "
           "pressure over the last " +
           std::to_string(kTrendFlights) + " flights with a cruise (at least " +
           std::to_string(kTrendFewestFlights) + "); a slope beyond " + Fixed(cht, 1) + " \u00B0" +
           unit + " or " + Fixed(kOilPressureTrendPerFlight, 2) +
           " psi a flight is noted. Its slope is the median of the slopes between every two of "
           "those flights, so that one unusual flight does not make a trend.";
}

}  // namespace tarvex::report

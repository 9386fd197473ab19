#include "report/cruise_standouts.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <utility>

#include "report/history_units.h"
#include "report/number_text.h"

namespace tarvex::report {

namespace {

enum class Kind : std::uint8_t { kCht, kEgt, kOil, kOilPressure };

struct Watched {
    Kind kind;
    std::size_t cylinder;  // from 0, for CHT and EGT
};

std::vector<Watched> WatchedValues() {
    std::vector<Watched> out;
    for (std::size_t c = 0; c < kCruiseCylinders; ++c) out.push_back({Kind::kCht, c});
    for (std::size_t c = 0; c < kCruiseCylinders; ++c) out.push_back({Kind::kEgt, c});
    out.push_back({Kind::kOil, 0});
    out.push_back({Kind::kOilPressure, 0});
    return out;
}

const MeanValue& ValueOf(const CruiseValues& v, const Watched& w) {
    switch (w.kind) {
        case Kind::kCht:
            return v.cht[w.cylinder];
        case Kind::kEgt:
            return v.egt[w.cylinder];
        case Kind::kOil:
            return v.oil;
        default:
            return v.oilPressure;
    }
}

std::string NameOf(const Watched& w) {
    switch (w.kind) {
        case Kind::kCht:
            return "cyl " + std::to_string(w.cylinder + 1) + " cruise CHT";
        case Kind::kEgt:
            return "cyl " + std::to_string(w.cylinder + 1) + " cruise EGT";
        case Kind::kOil:
            return "cruise oil temperature";
        default:
            return "cruise oil pressure";
    }
}

double FloorOf(Kind kind, char unit) {
    const double f = kind == Kind::kCht   ? kStandOutChtFloorF
                     : kind == Kind::kEgt ? kStandOutEgtFloorF
                                          : kStandOutOilFloorF;
    if (kind == Kind::kOilPressure) return kStandOutOilPressureFloor;
    return unit == 'C' ? f * 5 / 9 : f;
}

double MedianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Usual {
    double median = 0, spread = 0;
};

Usual UsualOf(const std::deque<double>& previous) {
    const std::vector<double> values(previous.begin(), previous.end());
    Usual u;
    u.median = MedianOf(values);
    std::vector<double> deviations;
    deviations.reserve(values.size());
    for (const double v : values) deviations.push_back(std::abs(v - u.median));
    u.spread = MedianOf(deviations);
    return u;
}

const char* EngineText(EngineSide side) {
    return side == EngineSide::kLeft    ? "left engine: "
           : side == EngineSide::kRight ? "right engine: "
                                        : "";
}

// "cyl 4 cruise CHT 412 °F, 28 °F above its median of the previous 20 flights (384 °F)"; the
// difference is that of the numbers as written, so the text adds up.
std::string NoteText(const std::string& name, double value, const Usual& usual,
                     std::size_t previous, const std::string& unit, int decimals) {
    const double scale = decimals == 0 ? 1 : 10;
    const double shown = std::round(value * scale) / scale;
    const double median = std::round(usual.median * scale) / scale;
    const double difference = std::abs(shown - median);
    return name + " " + Fixed(shown, decimals) + " " + unit + ", " + Fixed(difference, decimals) +
           " " + unit + (value > usual.median ? " above" : " below") +
           " its median of the previous " + std::to_string(previous) + " flights (" +
           Fixed(median, decimals) + " " + unit + ")";
}

}  // namespace

std::vector<std::vector<FlightNote>> CruiseStandOuts(
    const std::vector<const FlightSummary*>& flights, char unit) {
    std::vector<std::vector<FlightNote>> notes(flights.size());
    const std::vector<Watched> watched = WatchedValues();
    // Per engine and watched value, the most recent values, oldest first.
    std::map<std::pair<EngineSide, std::size_t>, std::deque<double>> recent;
    const std::string degrees = std::string("\u00B0") + unit;
    for (std::size_t i = 0; i < flights.size(); ++i) {
        const FlightSummary& f = *flights[i];
        if (!f.judged) continue;
        for (const EngineStatistics& e : f.stats.engines) {
            for (std::size_t w = 0; w < watched.size(); ++w) {
                const MeanValue& v = ValueOf(e.cruise, watched[w]);
                if (!v.present) continue;
                const bool pressure = watched[w].kind == Kind::kOilPressure;
                const double value = pressure ? v.value : DegreesIn(v.value, f.engineUnit, unit);
                std::deque<double>& previous = recent[{e.side, w}];
                if (previous.size() >= kStandOutFewestFlights) {
                    const Usual usual = UsualOf(previous);
                    const double allowed =
                        std::max(kStandOutSpreads * usual.spread, FloorOf(watched[w].kind, unit));
                    if (std::abs(value - usual.median) > allowed) {
                        notes[i].push_back(
                            {EngineText(e.side) +
                             NoteText(NameOf(watched[w]), value, usual, previous.size(),
                                      pressure ? "psi" : degrees, pressure ? 1 : 0)});
                    }
                }
                previous.push_back(value);
                if (previous.size() > kStandOutFlights) previous.pop_front();
            }
        }
    }
    return notes;
}

std::string CruiseStandOutRulesText(char unit) {
    auto floor = [unit](double f) {
        return Fixed(unit == 'C' ? f * 5 / 9 : f, unit == 'C' ? 1 : 0) + " \u00B0" +
               std::string(1, unit);
    };
    return "A flight's cruise value (each cylinder's CHT and EGT, the oil temperature and "
           "pressure) is noted when it lies further from the median of the previous " +
           std::to_string(kStandOutFlights) + " flights with that value (at least " +
           std::to_string(kStandOutFewestFlights) + ") than " + Fixed(kStandOutSpreads, 0) +
           " times their median absolute deviation from it, and at least " +
           floor(kStandOutChtFloorF) + " for a CHT, " + floor(kStandOutEgtFloorF) +
           " for an EGT, " + floor(kStandOutOilFloorF) + " for the oil temperature or " +
           Fixed(kStandOutOilPressureFloor, 0) +
           " psi for the oil pressure. Damaged flights take no part.";
}

}  // namespace tarvex::report

/*
 * Finds flights whose cruise values lie unusually far from those of the flights before them, and
 * words a note for each. CruiseStandOuts walks the flights in the order given and keeps one Recent
 * history per engine side and watched value. Each value is measured against the median and spread
 * of its history and only then joins it, so the result depends on the order of the flights.
 * CruiseStandOutRulesText states the same rule in words from the same constants.
 */
#include "report/cruise_standouts.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "report/history_units.h"
#include "report/number_text.h"

namespace tarvex::report {

namespace {

enum class Kind : std::uint8_t { kCht, kEgt, kOil, kOilPressure };

struct Watched {
    Kind kind;
    std::size_t cylinder;  // from 0, for CHT and EGT
};

// The order here is both the order of an engine's notes and the index of each value's history in
// CruiseStandOuts.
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

// A floor is a temperature difference, so Celsius takes the factor 5/9 without the offset of 32:
// 18 °F becomes 10 °C. The oil pressure floor does not depend on the unit.
double FloorOf(Kind kind, char unit) {
    const double f = kind == Kind::kCht   ? kStandOutChtFloorF
                     : kind == Kind::kEgt ? kStandOutEgtFloorF
                                          : kStandOutOilFloorF;
    if (kind == Kind::kOilPressure) return kStandOutOilPressureFloor;
    return unit == 'C' ? f * 5 / 9 : f;
}

// The spread is the median absolute deviation, which a few extreme flights hardly move.
struct Usual {
    double median = 0, spread = 0;
};

// The most recent values of one watched value: in the order they came (to drop the oldest)
// and sorted, kept so as each comes, since the usual is asked for every flight and value.
class Recent {
  public:
    std::size_t Size() const { return size_; }
    void Push(double v) {
        // When full, the oldest value leaves both arrays before the new one enters, so both hold
        // the same values between calls.
        if (size_ == kStandOutFlights) {
            const double oldest = ring_[start_];
            start_ = (start_ + 1) % kStandOutFlights;
            --size_;
            // The size is already one less here, so the search stops short of the last sorted
            // value. If the oldest is that last one, the search ends exactly on it and the copy
            // moves nothing.
            auto at = std::find(sorted_.begin(), sorted_.begin() + Used(), oldest);
            std::copy(at + 1, sorted_.begin() + Used() + 1, at);
        }
        ring_[(start_ + size_) % kStandOutFlights] = v;
        auto end = sorted_.begin() + Used();
        auto at = std::upper_bound(sorted_.begin(), end, v);
        std::copy_backward(at, end, end + 1);
        *at = v;
        ++size_;
    }
    // The median, and the median of the distances from it: the distances fall towards the
    // median and rise after it, so they are taken smallest first from there outwards.
    Usual Of() const {
        // Needs at least one value. For 380, 384, 390, 400 the median is 387 and the distances in
        // order of size are 3, 3, 7, 13, so the spread is (3 + 7) / 2 = 5.
        const std::size_t n = size_;
        Usual u;
        u.median = n % 2 == 1 ? sorted_[n / 2] : (sorted_[n / 2 - 1] + sorted_[n / 2]) / 2;
        auto distance = [&](std::size_t i) { return std::abs(sorted_[i] - u.median); };
        std::size_t right = static_cast<std::size_t>(
            std::lower_bound(sorted_.begin(), sorted_.begin() + Used(), u.median) -
            sorted_.begin());
        std::size_t left = right;  // the next one to the left is left - 1
        double before = 0, current = 0;
        // Takes the n / 2 + 1 smallest distances; the last is the middle one for an odd n, and the
        // last two are the middle pair for an even n.
        for (std::size_t k = 0; k <= n / 2; ++k) {
            // Testing right == n first keeps distance(right) within the values held.
            const bool takeLeft = right == n || (left > 0 && distance(left - 1) <= distance(right));
            before = current;
            current = takeLeft ? distance(--left) : distance(right++);
        }
        u.spread = n % 2 == 1 ? current : (before + current) / 2;
        return u;
    }

  private:
    std::ptrdiff_t Used() const { return static_cast<std::ptrdiff_t>(size_); }
    std::array<double, kStandOutFlights> ring_{};
    std::array<double, kStandOutFlights + 1> sorted_{};
    std::size_t start_ = 0, size_ = 0;
};

// "cyl 4 cruise CHT 412 °F, 28 °F above its median of the previous 20 flights (384 °F)"; the
// difference is that of the numbers as written, so the text adds up.
std::string NoteText(const std::string& name, double value, const Usual& usual,
                     std::size_t previous, const std::string& unit, int decimals) {
    // Handles 0 or 1 decimals only. With 412.4 and 383.6 the text shows 412, 384 and a difference
    // of 28, where rounding the raw difference would give 29.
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
    // One list per flight at the same index, left empty for a flight without notes.
    std::vector<std::vector<FlightNote>> notes(flights.size());
    const std::vector<Watched> watched = WatchedValues();
    // Per engine side and watched value, the most recent values.
    constexpr std::size_t kSides = static_cast<std::size_t>(EngineSide::kAircraft) + 1;
    // The slot is side * number of watched values + value, so kAircraft must remain the highest
    // side.
    std::vector<Recent> recent(kSides * watched.size());
    const std::string degrees = std::string("\u00B0") + unit;
    for (std::size_t i = 0; i < flights.size(); ++i) {
        const FlightSummary& f = *flights[i];
        // Such a flight gets no notes and does not enter any history either.
        if (!f.judged) continue;
        for (const EngineStatistics& e : f.stats.engines) {
            for (std::size_t w = 0; w < watched.size(); ++w) {
                const MeanValue& v = ValueOf(e.cruise, watched[w]);
                // A missing value takes no place in the history, so the previous flights counted
                // are those that had this value.
                if (!v.present) continue;
                const bool pressure = watched[w].kind == Kind::kOilPressure;
                // Histories are kept in the report's unit, so flights recorded in different units
                // can be compared.
                const double value = pressure ? v.value : DegreesIn(v.value, f.engineUnit, unit);
                Recent& previous = recent[static_cast<std::size_t>(e.side) * watched.size() + w];
                if (previous.Size() >= kStandOutFewestFlights) {
                    const Usual usual = previous.Of();
                    // The floor keeps a very steady history, whose spread may be 0, from turning
                    // every small change into a note.
                    const double allowed =
                        std::max(kStandOutSpreads * usual.spread, FloorOf(watched[w].kind, unit));
                    if (std::abs(value - usual.median) > allowed) {
                        notes[i].push_back(
                            {EngineNoteLead(e.side) +
                             NoteText(NameOf(watched[w]), value, usual, previous.Size(),
                                      pressure ? "psi" : degrees, pressure ? 1 : 0)});
                    }
                }
                // Pushed after the comparison so that a value never counts towards its own median;
                // values that were noted enter too.
                previous.Push(value);
            }
        }
    }
    return notes;
}

// The Celsius floors get one decimal because 5/9 of a whole number is seldom whole. The spread
// factor and the pressure floor are printed without decimals, so a fractional constant would
// appear rounded.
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

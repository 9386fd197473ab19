/*
 * Gives each sample of a flight one phase and averages an engine's channels over the cruise
 * samples. FindFlightPhases starts with every sample as descent, then marks ground, cruise and
 * climb in that order, each step reading the marks left by the ones before. It works from RPM and
 * MAP if the flight has columns for both, else from mean EGT and CHT. CruiseValuesOf and
 * PhaseSpansOf only read the finished phases, so they must be called after it.
 */
#include "report/flight_phases.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "report/number_text.h"

namespace tarvex::report {

namespace {

// The extra one is there because n samples span n - 1 intervals: 5 minutes at 6 seconds is 50
// intervals, so 51 samples.
constexpr std::size_t kCruiseMinimumSamples =
    static_cast<std::size_t>(kCruiseMinimumMinutes) * 60 / kSampleSeconds + 1;

// A sample's value of one channel, or of the mean of several (the cylinders), when available.
using Series = std::vector<std::optional<double>>;

// Without a single or left engine column the answer is kSingle, which then matches no column, so
// the series come out empty and no phase is searched for.
EngineSide FirstEngineSide(const FlightSamples& flight) {
    for (const ColumnInfo& c : flight.columns) {
        if (c.side == EngineSide::kSingle || c.side == EngineSide::kLeft) return c.side;
    }
    return EngineSide::kSingle;
}

// The mean over the side's columns of the quantity in each sample; empty when it has none.
Series SeriesOf(const FlightSamples& flight, Quantity quantity, EngineSide side) {
    std::vector<std::size_t> columns;
    for (std::size_t c = 0; c < flight.columns.size(); ++c) {
        const ColumnInfo& info = flight.columns[c];
        if (info.quantity == quantity && info.side == side) columns.push_back(c);
    }
    if (columns.empty()) return {};
    // Every sample starts without a value and keeps none if all its columns are unavailable, so
    // index s means the same sample here as in ofSample.
    Series series(flight.SampleCount());
    for (std::size_t s = 0; s < series.size(); ++s) {
        double sum = 0;
        int n = 0;
        for (const std::size_t c : columns) {
            if (!flight.Available(s, c)) continue;
            sum += DisplayValue(flight.columns[c], flight.Value(s, c));
            ++n;
        }
        // Divides by the cylinders that did read, not by all of them: 300, 310 and one missing
        // give 305.
        if (n > 0) series[s] = sum / n;
    }
    return series;
}

// Leaves out missing values and ground samples, so the result depends on ground being marked
// before the call. phases must be at least as long as series.
std::optional<double> MedianOf(const Series& series, const std::vector<FlightPhase>& phases) {
    std::vector<double> values;
    values.reserve(series.size());
    for (std::size_t s = 0; s < series.size(); ++s) {
        if (series[s] && phases[s] != FlightPhase::kGround) values.push_back(*series[s]);
    }
    if (values.empty()) return std::nullopt;
    // With an even count this is the upper of the two middle values, not their mean: of 22, 23, 24
    // and 25, index 2 gives 24.
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// A missing value is outside the band. The limits themselves are inside: a median of 2400 allows
// 72 either way, so 2328 to 2472.
bool WithinBand(const std::optional<double>& v, double median) {
    return v && std::abs(*v - median) <= std::abs(median) * kCruiseBandPercent / 100.0;
}

// A sample without RPM is not taken for ground, and neither is one at exactly kGroundRpmBelow.
void MarkGround(FlightPhases& phases, const Series& rpm) {
    for (std::size_t s = 0; s < rpm.size(); ++s) {
        if (rpm[s] && *rpm[s] < kGroundRpmBelow) phases.ofSample[s] = FlightPhase::kGround;
    }
}

// Runs of samples with both channels in their band, long enough, become cruise.
void MarkCruise(FlightPhases& phases, const Series& a, const Series& b,
                const std::optional<double>& medianB) {
    // The caller passes the median of b because it needs the same one again for the climb; that of
    // a is used only here.
    const std::optional<double> medianA = MedianOf(a, phases.ofSample);
    if (!medianA || !medianB) return;
    std::vector<FlightPhase>& of = phases.ofSample;
    std::size_t s = 0;
    while (s < of.size()) {
        std::size_t end = s;
        while (end < of.size() && of[end] != FlightPhase::kGround && WithinBand(a[end], *medianA) &&
               WithinBand(b[end], *medianB))
            ++end;
        // One sample out of band or without a value ends a run, and the pieces on either side are
        // not joined. A run that is too short keeps its descent mark for MarkClimbAndDescent to
        // settle.
        if (end - s >= kCruiseMinimumSamples) {
            std::fill(of.begin() + static_cast<std::ptrdiff_t>(s),
                      of.begin() + static_cast<std::ptrdiff_t>(end), FlightPhase::kCruise);
            phases.cruiseSamples += end - s;
        }
        // An empty run has end == s, so s + 1 is what keeps the loop moving; after a longer run
        // the search resumes at the sample that ended it.
        s = std::max(end, s + 1);
    }
}

// The rest: climb before the first cruise, descent after the last; between cruises or in a
// flight without one, climb while the power (or heat) channel is above its median by more than
// the cruise band: a steady stretch too short for a cruise is not a climb. The level's median
// is over the samples off the ground, as the cruise's was.
void MarkClimbAndDescent(FlightPhases& phases, const Series& level,
                         const std::optional<double>& median) {
    std::vector<FlightPhase>& of = phases.ofSample;
    const auto firstCruise = std::find(of.begin(), of.end(), FlightPhase::kCruise);
    const auto lastCruise = std::find(of.rbegin(), of.rend(), FlightPhase::kCruise);
    const auto first = static_cast<std::size_t>(firstCruise - of.begin());
    // One past the last cruise sample: with 100 samples and cruise at 20 to 79, the reverse
    // distance is 20 and last is 80.
    const std::size_t last = of.size() - static_cast<std::size_t>(lastCruise - of.rbegin());
    auto climbing = [&](std::size_t s) {
        // HasCruise is needed because without a cruise first equals of.size(), which would make
        // every sample off the ground a climb.
        if (phases.HasCruise() && s < first) return true;
        if (phases.HasCruise() && s >= last) return false;
        // With a MAP median of 24.0 the band is 0.72, so 24.5 stays descent and 25.0 is climb. A
        // missing level stays descent too.
        return median && level[s] && !WithinBand(level[s], *median) && *level[s] > *median;
    };
    for (std::size_t s = 0; s < of.size(); ++s) {
        // Ground and cruise are found already; the rest starts as descent.
        if (of[s] == FlightPhase::kDescent && climbing(s)) of[s] = FlightPhase::kClimb;
    }
}

}  // namespace

FlightPhases FindFlightPhases(const FlightSamples& flight) {
    FlightPhases phases;
    phases.ofSample.assign(flight.SampleCount(), FlightPhase::kDescent);
    const EngineSide side = FirstEngineSide(flight);
    const Series rpm = SeriesOf(flight, Quantity::kRpm, side);
    const Series map = SeriesOf(flight, Quantity::kMap, side);
    // Columns decide, not readings: RPM and MAP columns that hold no available value still keep
    // the flight from falling back to temperatures.
    if (!rpm.empty() && !map.empty()) {
        phases.basis = PhaseBasis::kRpmAndMap;
        MarkGround(phases, rpm);
        const std::optional<double> mapMedian = MedianOf(map, phases.ofSample);
        MarkCruise(phases, rpm, map, mapMedian);
        MarkClimbAndDescent(phases, map, mapMedian);
        return phases;
    }
    const Series egt = SeriesOf(flight, Quantity::kEgt, side);
    const Series cht = SeriesOf(flight, Quantity::kCht, side);
    // The samples all read descent here, so only basis, still kNothing, tells that no phase was
    // found.
    if (egt.empty() || cht.empty()) return phases;
    phases.basis = PhaseBasis::kEgtAndCht;
    // No ground is marked on this path, so these medians take in every available sample.
    const std::optional<double> chtMedian = MedianOf(cht, phases.ofSample);
    MarkCruise(phases, egt, cht, chtMedian);
    MarkClimbAndDescent(phases, cht, chtMedian);
    return phases;
}

namespace {

struct Sum {
    double total = 0;
    std::size_t count = 0;
    void Add(double v) {
        total += v;
        ++count;
    }
    MeanValue Mean() const {
        // A count of zero gives a value that is not present, which also avoids dividing by zero.
        return count == 0 ? MeanValue{} : MeanValue{true, total / static_cast<double>(count)};
    }
};

struct CruiseSums {
    std::array<Sum, kCruiseCylinders> cht{}, egt{};
    Sum oil, oilPressure, fuelFlow, rpm, map;
};

// Returns a pointer into sums, which must stay in place while it is used; null means the column is
// not averaged.
Sum* SumOf(CruiseSums& sums, const ColumnInfo& column) {
    const bool cylinder = column.cylinder >= 1 && column.cylinder <= kCruiseCylinders;
    // Wraps to a huge index for cylinder 0, so it may be used only where `cylinder` is true.
    const auto c = static_cast<std::size_t>(column.cylinder - 1);
    switch (column.quantity) {
        case Quantity::kCht:
            return cylinder ? &sums.cht[c] : nullptr;
        case Quantity::kEgt:
            return cylinder ? &sums.egt[c] : nullptr;
        case Quantity::kOil:
            return &sums.oil;
        case Quantity::kOilPressure:
            return &sums.oilPressure;
        case Quantity::kFuelFlow:
            return &sums.fuelFlow;
        case Quantity::kRpm:
            return &sums.rpm;
        case Quantity::kMap:
            return &sums.map;
        default:
            return nullptr;
    }
}

}  // namespace

CruiseValues CruiseValuesOf(const FlightSamples& flight, const FlightPhases& phases,
                            EngineSide side) {
    CruiseSums sums;
    // Each column is matched to its sum once, before the samples are walked.
    std::vector<std::pair<std::size_t, Sum*>> taken;
    for (std::size_t c = 0; c < flight.columns.size(); ++c) {
        // For a twin's right engine the samples are still those of the phases passed in, which
        // FindFlightPhases takes from the left engine.
        if (flight.columns[c].side != side) continue;
        if (Sum* sum = SumOf(sums, flight.columns[c])) taken.emplace_back(c, sum);
    }
    const std::size_t samples = std::min(flight.SampleCount(), phases.ofSample.size());
    for (std::size_t s = 0; s < samples; ++s) {
        if (phases.ofSample[s] != FlightPhase::kCruise) continue;
        for (const auto& [c, sum] : taken) {
            if (flight.Available(s, c))
                sum->Add(DisplayValue(flight.columns[c], flight.Value(s, c)));
        }
    }
    CruiseValues out;
    for (std::size_t c = 0; c < kCruiseCylinders; ++c) {
        out.cht[c] = sums.cht[c].Mean();
        out.egt[c] = sums.egt[c].Mean();
    }
    out.oil = sums.oil.Mean();
    out.oilPressure = sums.oilPressure.Mean();
    out.fuelFlow = sums.fuelFlow.Mean();
    out.rpm = sums.rpm.Mean();
    out.map = sums.map.Mean();
    return out;
}

std::vector<PhaseSpan> PhaseSpansOf(const FlightPhases& phases) {
    std::vector<PhaseSpan> spans;
    const std::vector<FlightPhase>& of = phases.ofSample;
    for (std::size_t s = 0; s < of.size();) {
        std::size_t end = s + 1;
        while (end < of.size() && of[end] == of[s]) ++end;
        // Both ends are inclusive: climb at samples 10 to 29 gives first 10 and last 29.
        if (of[s] != FlightPhase::kGround) spans.push_back({of[s], s, end - 1});
        s = end;
    }
    return spans;
}

// The numbers follow the constants, but the wording does not follow the code: a change to the
// order or conditions of the marking must be made here as well.
std::string PhaseRulesText() {
    const std::string band = Fixed(kCruiseBandPercent, 0) + " %";
    const std::string minutes = std::to_string(kCruiseMinimumMinutes) + " minutes";
    return "Ground: RPM below " + std::to_string(kGroundRpmBelow) +
           ". Cruise: RPM and MAP each within " + band +
           " of their median (ground left out) for at least " + minutes +
           "; a flight without RPM and MAP: the mean EGT and the mean CHT each within " + band +
           " of their median for at least " + minutes +
           ". Take-off and climb: before the first cruise; descent: after the last. Between "
           "cruises, or in a flight without one, climb while MAP (without it, the mean CHT) is "
           "more than " +
           band + " above its median, descent otherwise. A twin's phases are its left engine's.";
}

}  // namespace tarvex::report

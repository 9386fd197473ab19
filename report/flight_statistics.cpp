#include "report/flight_statistics.h"

#include <algorithm>
#include <limits>

namespace tarvex::report {

namespace {

// A single left or right column is enough to make the flight a twin. Otherwise the one engine
// keeps its default side, kSingle, which is what EngineOfColumn matches columns against.
std::vector<EngineStatistics> EnginesOf(const FlightSamples& flight) {
    bool twin = std::any_of(flight.columns.begin(), flight.columns.end(), [](const ColumnInfo& c) {
        return c.side == EngineSide::kLeft || c.side == EngineSide::kRight;
    });
    std::vector<EngineStatistics> engines(twin ? 2 : 1);
    if (twin) {
        engines[0].side = EngineSide::kLeft;
        engines[1].side = EngineSide::kRight;
    }
    return engines;
}

// The spread is the difference of the EGT readings: without one it means nothing, whatever
// the column holds.
void DropSpreadWithoutEgt(EngineStatistics& engine) {
    if (!engine.egtHigh.present) engine.spreadHigh = {};
}

// The cast cuts toward zero, so half is first added away from zero: 2.5 gives 3 and -2.5 gives -3.
std::int32_t Rounded(double v) {
    return static_cast<std::int32_t>(v < 0 ? v - 0.5 : v + 0.5);
}

}  // namespace

// Any flightUnit other than 'C' is taken as Fahrenheit once the units differ. Limits not named in
// the two loops keep the value copied into out.
AlarmLimits LimitsInUnit(const AlarmLimits& limits, char limitUnit, char flightUnit) {
    if (limitUnit == flightUnit) return limits;
    const bool toCelsius = flightUnit == 'C';
    // A reading moves with the zero point of the scale: 450 F gives 418 * 5 / 9 = 232.2, so 232 C.
    auto temperature = [toCelsius](std::int32_t v) {
        return Rounded(toCelsius ? (v - 32) * 5.0 / 9.0 : v * 9.0 / 5.0 + 32);
    };
    // A spread or a rate has no zero point, so the 32 must stay out: 60 F per minute gives 33 C
    // per minute, not 16.
    auto difference = [toCelsius](std::int32_t v) {
        return Rounded(toCelsius ? v * 5.0 / 9.0 : v * 9.0 / 5.0);
    };
    AlarmLimits out = limits;
    for (AlarmLimit a : {kChi, kThi, kOhi, kOlo}) out[a] = temperature(limits[a]);
    for (AlarmLimit a : {kDif, kCld}) out[a] = difference(limits[a]);
    return out;
}

// A value equal to its limit is not beyond it, the same strict test as in TakeValue. Cooling peaks
// are stored with their sign turned, so kCld is tested as a high limit here.
bool PeakBeyond(const Peak& peak, AlarmLimit limit, const AlarmLimits& limits) {
    if (!peak.present) return false;
    if (limit == kVlo || limit == kOlo) return peak.raw < limits[limit];
    return peak.raw > limits[limit];
}

namespace {

// What one column's values feed: the peaks they may set and the limits they may be beyond, as
// bits of the sample's flags of the engine (or of the aircraft) the column belongs to.
struct ColumnPlan {
    Peak* high = nullptr;
    Peak* low = nullptr;
    Peak* cylinder = nullptr;
    Peak* cooling = nullptr;  // a CLD column: its cooling, the value with its sign turned
    int highLimit = -1, lowLimit = -1;
    std::int32_t highAt = 0, lowAt = 0;  // beyond: above highAt, below lowAt
    int flagIndex = -1;  // into a sample's flags: its engine's, or the aircraft's after them
};

void PlanLimits(ColumnPlan& plan, const ColumnInfo& column, const AlarmLimits& limits) {
    auto high = [&](AlarmLimit a) {
        plan.highLimit = a;
        plan.highAt = limits[a];
    };
    auto low = [&](AlarmLimit a, std::int32_t at) {
        plan.lowLimit = a;
        plan.lowAt = at;
    };
    switch (column.quantity) {
        case Quantity::kVolts:
            high(kVhi);
            low(kVlo, limits[kVlo]);
            break;
        case Quantity::kEgtSpread:
            high(kDif);
            break;
        case Quantity::kCht:
            high(kChi);
            break;
        case Quantity::kCoolingRate:
            low(kCld, -limits[kCld]);  // cooling faster than CLD: a value below -CLD
            break;
        case Quantity::kTit:
            high(kThi);
            break;
        case Quantity::kOil:
            high(kOhi);
            low(kOlo, limits[kOlo]);
            break;
        default:
            break;
    }
}

// Peaks are stored by address, so the engine must not move while the plan is in use.
void PlanPeaks(ColumnPlan& plan, const ColumnInfo& column, EngineStatistics& engine) {
    // Cylinders count from 1 and the array from 0: cylinder 3 is index 2. For a column without a
    // cylinder this wraps to a huge index, which is why it is used only behind hasCylinder.
    const auto cylinder = static_cast<std::size_t>(column.cylinder - 1);
    const bool hasCylinder = column.cylinder >= 1 && column.cylinder <= kMaxCylinders;
    switch (column.quantity) {
        case Quantity::kEgt:
            plan.high = &engine.egtHigh;
            if (hasCylinder) plan.cylinder = &engine.egtByCylinder[cylinder];
            break;
        case Quantity::kCht:
            plan.high = &engine.chtHigh;
            if (hasCylinder) plan.cylinder = &engine.chtByCylinder[cylinder];
            break;
        case Quantity::kTit:
            plan.high = &engine.titHigh;
            break;
        case Quantity::kOil:
            plan.high = &engine.oilHigh;
            plan.low = &engine.oilLow;
            break;
        case Quantity::kOilPressure:
            plan.low = &engine.oilPressureLow;
            break;
        case Quantity::kCdt:
            plan.high = &engine.cdtHigh;
            break;
        case Quantity::kIat:
            plan.high = &engine.iatHigh;
            break;
        case Quantity::kFuelUsed:
            plan.high = &engine.fuelUsed;
            break;
        case Quantity::kEgtSpread:
            plan.high = &engine.spreadHigh;
            break;
        case Quantity::kCoolingRate:
            plan.cooling = &engine.coolingFastest;
            break;
        default:
            break;
    }
}

// The engine a column's values count for, or null for the aircraft's columns (only the
// voltage of which has peaks and limits).
EngineStatistics* EngineOfColumn(const ColumnInfo& column, std::vector<EngineStatistics>& engines) {
    for (EngineStatistics& e : engines) {
        if (column.side == e.side) return &e;
    }
    return nullptr;
}

void Count(std::array<std::size_t, kAlarmLimitCount>& counts, std::uint8_t flags) {
    if (flags == 0) return;  // most samples of most flights
    for (std::size_t a = 0; a < counts.size(); ++a) counts[a] += (flags >> a) & 1U;
}

// One planned column's highest and lowest value and the first sample of each, found in the
// sample loop without branching on what the column feeds; its peaks are set from them after.
struct ColumnTrack {
    std::size_t column = 0;
    std::size_t flagIndex = 0;  // into the sample's flags: an engine's, or the aircraft's last
    std::int32_t highAt = 0, lowAt = 0;
    std::uint8_t highBit = 0, lowBit = 0;
    bool any = false;
    std::int32_t high = 0, low = 0;
    std::size_t highSample = 0, lowSample = 0;

    void Take(std::int32_t raw, std::size_t sample, std::uint8_t* flags) {
        if (!any || raw > high) {
            high = raw;
            highSample = sample;
        }
        if (!any || raw < low) {
            low = raw;
            lowSample = sample;
        }
        any = true;
        flags[flagIndex] |=
            static_cast<std::uint8_t>((raw > highAt ? highBit : 0U) | (raw < lowAt ? lowBit : 0U));
    }
};

ColumnTrack TrackOf(const ColumnPlan& plan, std::size_t column) {
    ColumnTrack t;
    t.column = column;
    t.flagIndex = static_cast<std::size_t>(plan.flagIndex);
    t.highAt = plan.highLimit >= 0 ? plan.highAt : std::numeric_limits<std::int32_t>::max();
    t.lowAt = plan.lowLimit >= 0 ? plan.lowAt : std::numeric_limits<std::int32_t>::min();
    t.highBit = plan.highLimit >= 0 ? static_cast<std::uint8_t>(1U << plan.highLimit) : 0;
    t.lowBit = plan.lowLimit >= 0 ? static_cast<std::uint8_t>(1U << plan.lowLimit) : 0;
    return t;
}

// The column's extremes offered to its peaks in column order, as the samples would have been
// one by one: a peak keeps the first of equal values, and an earlier sample comes first.
void OfferHigh(Peak& peak, const ColumnInfo& column, std::int32_t raw, std::size_t sample) {
    if (peak.present && (raw < peak.raw || (raw == peak.raw && sample >= peak.sample))) return;
    peak = {true, raw, DisplayValue(column, raw), column.cylinder, sample};
}

void OfferLow(Peak& peak, const ColumnInfo& column, std::int32_t raw, std::size_t sample) {
    if (peak.present && (raw > peak.raw || (raw == peak.raw && sample >= peak.sample))) return;
    peak = {true, raw, DisplayValue(column, raw), column.cylinder, sample};
}

// Per limit, the samples beyond it: per engine, and for the flight once however many channels
// of it were beyond.
void CountBeyond(const FlightSamples& flight, std::vector<ColumnTrack>& tracks,
                 FlightStatistics& stats) {
    const std::size_t engines = stats.engines.size();
    const std::size_t columns = flight.columns.size();
    const std::size_t samples = flight.SampleCount();
    std::array<std::uint8_t, 3> flags{};  // each engine's, then the aircraft's
    for (std::size_t s = 0; s < samples; ++s) {
        flags.fill(0);
        const std::int32_t* values = flight.values.data() + s * columns;
        const std::uint8_t* notAvailable = flight.notAvailable.data() + s * columns;
        for (ColumnTrack& t : tracks) {
            if (notAvailable[t.column] == 0) t.Take(values[t.column], s, flags.data());
        }
        std::uint8_t sampleFlags = flags[engines];
        for (std::size_t e = 0; e < engines; ++e) {
            Count(stats.engines[e].samplesBeyond, flags[e]);
            sampleFlags |= flags[e];
        }
        Count(stats.samplesBeyond, sampleFlags);
    }
}

void SetPeaks(const ColumnPlan& plan, const ColumnInfo& column, const ColumnTrack& t) {
    if (!t.any) return;
    if (plan.high != nullptr) OfferHigh(*plan.high, column, t.high, t.highSample);
    if (plan.low != nullptr) OfferLow(*plan.low, column, t.low, t.lowSample);
    if (plan.cylinder != nullptr) OfferHigh(*plan.cylinder, column, t.high, t.highSample);
    if (plan.cooling != nullptr && t.low < 0) {
        OfferHigh(*plan.cooling, column, -t.low, t.lowSample);
    }
}

}  // namespace

FlightStatistics ComputeFlightStatistics(const FlightSamples& flight, const AlarmLimits& limits,
                                         std::string_view fuelUnit) {
    FlightStatistics stats;
    stats.engines = EnginesOf(flight);
    std::vector<ColumnPlan> plans(flight.columns.size());
    for (std::size_t c = 0; c < plans.size(); ++c) {
        const ColumnInfo& column = flight.columns[c];
        ColumnPlan& plan = plans[c];
        EngineStatistics* engine = EngineOfColumn(column, stats.engines);
        if (engine != nullptr) {
            PlanPeaks(plan, column, *engine);
            plan.flagIndex = static_cast<int>(engine - stats.engines.data());
            PlanLimits(plan, column, limits);
        } else if (column.quantity == Quantity::kVolts) {
            plan.high = &stats.voltsHigh;
            plan.low = &stats.voltsLow;
            plan.flagIndex = static_cast<int>(stats.engines.size());
            PlanLimits(plan, column, limits);
        }
    }
    // Only the columns with peaks or limits are looked at, sample after sample.
    std::vector<ColumnTrack> tracks;
    for (std::size_t c = 0; c < plans.size(); ++c) {
        if (plans[c].flagIndex >= 0) tracks.push_back(TrackOf(plans[c], c));
    }
    CountBeyond(flight, tracks, stats);
    for (const ColumnTrack& t : tracks) SetPeaks(plans[t.column], flight.columns[t.column], t);
    for (EngineStatistics& engine : stats.engines) DropSpreadWithoutEgt(engine);
    const FlightPhases phases = FindFlightPhases(flight);
    stats.phaseBasis = phases.basis;
    stats.cruiseSamples = phases.cruiseSamples;
    stats.phaseSpans = PhaseSpansOf(phases);
    for (EngineStatistics& engine : stats.engines) {
        engine.cruise = CruiseValuesOf(flight, phases, engine.side);
        engine.lean = FindLeanTest(flight, phases, engine.side, fuelUnit);
    }
    return stats;
}

}  // namespace tarvex::report

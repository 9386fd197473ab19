#include "report/flight_statistics.h"

#include <algorithm>

namespace tarvex::report {

namespace {

void TakeHigh(Peak& peak, const ColumnInfo& column, std::int32_t raw, std::size_t sample) {
    if (peak.present && raw <= peak.raw) return;
    peak = {true, raw, DisplayValue(column, raw), column.cylinder, sample};
}

void TakeLow(Peak& peak, const ColumnInfo& column, std::int32_t raw, std::size_t sample) {
    if (peak.present && raw >= peak.raw) return;
    peak = {true, raw, DisplayValue(column, raw), column.cylinder, sample};
}

// The alarm limits that a column's value is beyond.
std::array<bool, kAlarmLimitCount> AlarmsOf(const ColumnInfo& column, std::int32_t raw,
                                            const AlarmLimits& limits) {
    std::array<bool, kAlarmLimitCount> beyond{};
    switch (column.quantity) {
        case Quantity::kVolts:
            beyond[kVhi] = raw > limits[kVhi];
            beyond[kVlo] = raw < limits[kVlo];
            break;
        case Quantity::kEgtSpread:
            beyond[kDif] = raw > limits[kDif];
            break;
        case Quantity::kCht:
            beyond[kChi] = raw > limits[kChi];
            break;
        case Quantity::kCoolingRate:
            beyond[kCld] = -raw > limits[kCld];
            break;
        case Quantity::kTit:
            beyond[kThi] = raw > limits[kThi];
            break;
        case Quantity::kOil:
            beyond[kOhi] = raw > limits[kOhi];
            beyond[kOlo] = raw < limits[kOlo];
            break;
        default:
            break;
    }
    return beyond;
}

Peak* CylinderPeak(std::array<Peak, kMaxCylinders>& peaks, const ColumnInfo& column) {
    if (column.cylinder < 1 || column.cylinder > kMaxCylinders) return nullptr;
    return &peaks[static_cast<std::size_t>(column.cylinder - 1)];
}

void TakePeaks(EngineStatistics& engine, const ColumnInfo& column, std::int32_t raw,
               std::size_t sample) {
    switch (column.quantity) {
        case Quantity::kEgt:
            TakeHigh(engine.egtHigh, column, raw, sample);
            if (Peak* p = CylinderPeak(engine.egtByCylinder, column))
                TakeHigh(*p, column, raw, sample);
            break;
        case Quantity::kCht:
            TakeHigh(engine.chtHigh, column, raw, sample);
            if (Peak* p = CylinderPeak(engine.chtByCylinder, column))
                TakeHigh(*p, column, raw, sample);
            break;
        case Quantity::kTit:
            TakeHigh(engine.titHigh, column, raw, sample);
            break;
        case Quantity::kOil:
            TakeHigh(engine.oilHigh, column, raw, sample);
            TakeLow(engine.oilLow, column, raw, sample);
            break;
        case Quantity::kOilPressure:
            TakeLow(engine.oilPressureLow, column, raw, sample);
            break;
        case Quantity::kCdt:
            TakeHigh(engine.cdtHigh, column, raw, sample);
            break;
        case Quantity::kIat:
            TakeHigh(engine.iatHigh, column, raw, sample);
            break;
        case Quantity::kFuelUsed:
            TakeHigh(engine.fuelUsed, column, raw, sample);
            break;
        case Quantity::kEgtSpread:
            TakeHigh(engine.spreadHigh, column, raw, sample);
            break;
        case Quantity::kCoolingRate:
            if (raw < 0) TakeHigh(engine.coolingFastest, column, -raw, sample);
            break;
        default:
            break;
    }
}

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

std::int32_t Rounded(double v) {
    return static_cast<std::int32_t>(v < 0 ? v - 0.5 : v + 0.5);
}

}  // namespace

AlarmLimits LimitsInUnit(const AlarmLimits& limits, char limitUnit, char flightUnit) {
    if (limitUnit == flightUnit) return limits;
    const bool toCelsius = flightUnit == 'C';
    auto temperature = [toCelsius](std::int32_t v) {
        return Rounded(toCelsius ? (v - 32) * 5.0 / 9.0 : v * 9.0 / 5.0 + 32);
    };
    auto difference = [toCelsius](std::int32_t v) {
        return Rounded(toCelsius ? v * 5.0 / 9.0 : v * 9.0 / 5.0);
    };
    AlarmLimits out = limits;
    for (AlarmLimit a : {kChi, kThi, kOhi, kOlo}) out[a] = temperature(limits[a]);
    for (AlarmLimit a : {kDif, kCld}) out[a] = difference(limits[a]);
    return out;
}

bool PeakBeyond(const Peak& peak, AlarmLimit limit, const AlarmLimits& limits) {
    if (!peak.present) return false;
    if (limit == kVlo || limit == kOlo) return peak.raw < limits[limit];
    return peak.raw > limits[limit];
}

FlightStatistics ComputeFlightStatistics(const FlightSamples& flight, const AlarmLimits& limits) {
    FlightStatistics stats;
    stats.engines = EnginesOf(flight);
    const std::size_t columns = flight.columns.size();
    for (std::size_t s = 0; s < flight.SampleCount(); ++s) {
        std::array<bool, kAlarmLimitCount> sampleBeyond{};
        for (auto& engine : stats.engines) {
            std::array<bool, kAlarmLimitCount> engineBeyond{};
            for (std::size_t c = 0; c < columns; ++c) {
                const ColumnInfo& column = flight.columns[c];
                if (column.side != engine.side || !flight.Available(s, c)) continue;
                const std::int32_t raw = flight.Value(s, c);
                TakePeaks(engine, column, raw, s);
                const auto beyond = AlarmsOf(column, raw, limits);
                for (int a = 0; a < kAlarmLimitCount; ++a) engineBeyond[a] |= beyond[a];
            }
            for (int a = 0; a < kAlarmLimitCount; ++a) {
                engine.samplesBeyond[a] += engineBeyond[a] ? 1 : 0;
                sampleBeyond[a] |= engineBeyond[a];
            }
        }
        for (std::size_t c = 0; c < columns; ++c) {
            const ColumnInfo& column = flight.columns[c];
            if (column.quantity != Quantity::kVolts || !flight.Available(s, c)) continue;
            const std::int32_t raw = flight.Value(s, c);
            TakeLow(stats.voltsLow, column, raw, s);
            TakeHigh(stats.voltsHigh, column, raw, s);
            const auto beyond = AlarmsOf(column, raw, limits);
            sampleBeyond[kVhi] |= beyond[kVhi];
            sampleBeyond[kVlo] |= beyond[kVlo];
        }
        for (int a = 0; a < kAlarmLimitCount; ++a)
            stats.samplesBeyond[a] += sampleBeyond[a] ? 1 : 0;
    }
    for (EngineStatistics& engine : stats.engines) DropSpreadWithoutEgt(engine);
    return stats;
}

}  // namespace tarvex::report

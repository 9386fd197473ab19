#include "generator/data_file_generator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "generator/flight_encoder.h"

namespace tarvex::sample {

namespace {

// splitmix64: a fixed algorithm, so a seed gives the same file with every compiler and library
// (the standard distributions are free to differ between implementations).
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int Between(int low, int high) {
        return low + static_cast<int>(Next() % static_cast<std::uint64_t>(high - low + 1));
    }
    bool OneIn(int n) { return Next() % static_cast<std::uint64_t>(n) == 0; }

  private:
    std::uint64_t state_;
};

// The CSV columns of one engine's channels in a channel table.
struct EngineColumns {
    std::array<int, 6> egt;
    std::array<int, 6> cht;
    int oil, cld, ff, usd;
};

constexpr EngineColumns kSingleEngine{{2, 3, 4, 5, 6, 7}, {11, 12, 13, 14, 15, 16}, 22, 24, 29, 30};
constexpr EngineColumns kLeftEngine{{2, 3, 4, 5, 6, 7}, {8, 9, 10, 11, 12, 13}, 16, 19, 20, 21};
constexpr EngineColumns kRightEngine{
    {24, 25, 26, 27, 28, 29}, {30, 31, 32, 33, 34, 35}, 38, 41, 42, 43};

// Columns shared by the engines; -1 where the table shows no such column.
struct AircraftColumns {
    int oat, bat, mark, rpm, map, hp, oilPressure;
};
constexpr AircraftColumns kSingleAircraft{25, 28, 35, 31, 32, 33, 34};
constexpr AircraftColumns kTwinAircraft{46, 47, 48, -1, -1, -1, -1};

constexpr std::uint32_t Bits(int first, int last) {
    std::uint32_t bits = 0;
    for (int b = first; b <= last; ++b) bits |= 1U << b;
    return bits;
}
constexpr std::uint32_t kFahrenheitBit = 1U << 28;
constexpr std::uint32_t kFuelBit = 1U << 27;
// BAT, E1-E6, C1-C6, OIL, OAT, engine temperatures in Fahrenheit.
constexpr std::uint32_t kCommonSensors =
    1U | Bits(2, 7) | Bits(11, 16) | (1U << 20) | (1U << 25) | kFahrenheitBit;
// RPM with HP, oil pressure and MAP: only the single-engine table shows them.
constexpr std::uint32_t kSingleOnlySensors = (1U << 26) | (1U << 29) | (1U << 30);

// What the engines are asked for in one phase of the flight. Fuel flow and manifold pressure
// are in tenths, as the monitor sends them.
struct PhaseTargets {
    int egt, cht, oil, ff, rpm, map, hp, oilPressure;
};
constexpr PhaseTargets kClimb{1320, 385, 195, 165, 2700, 285, 85, 74};
constexpr PhaseTargets kCruise{1440, 355, 185, 105, 2400, 235, 68, 66};
constexpr PhaseTargets kDescent{1330, 315, 175, 65, 2100, 180, 45, 62};

// The limits a flight may cross, and how far the generator takes it past them.
enum class Exceedance { kNone, kHotCylinder, kOil, kShockCooling };
constexpr int kHotCylinderRise = 90;   // above its cruise CHT: past 415 whatever its offset
constexpr int kOilRise = 55;           // cruise oil temperature above the usual
constexpr int kOilPressureDrop = 35;   // psi lost in the cruise
constexpr int kShockCoolingStep = 14;  // degrees a sample the heads may fall in the descent

struct Range {
    int low, high;
    int Clamp(int v) const { return std::clamp(v, low, high); }
};
constexpr Range kEgtRange{1260, 1540};
constexpr Range kChtRange{295, 405};
constexpr Range kOilRange{160, 220};
constexpr Range kOilPressureRange{55, 80};
// The ranges of a flight that crosses a limit.
constexpr Range kHotChtRange{250, 480};
constexpr Range kHotOilRange{160, 260};
constexpr Range kLowOilPressureRange{20, 80};
constexpr Range kShockCoolingRange{-200, 60};
constexpr Range kFuelFlowRange{40, 190};
constexpr Range kRpmRange{1900, 2800};
constexpr Range kMapRange{150, 300};
constexpr Range kHpRange{30, 95};
constexpr Range kOatRange{20, 70};
constexpr Range kBatteryRange{136, 144};
constexpr Range kCoolingRange{-60, 60};
// The ranges of a flight whose values drift from flight to flight, and of a lean test's EGTs.
constexpr Range kTrendedChtRange{250, 480};
constexpr Range kTrendedOilPressureRange{10, 100};
constexpr Range kLeanEgtRange{1100, 1700};
// How far below its peak a cylinder's EGT lies 1 GPH from it, either side.
constexpr double kLeanEgtPerGphSquared = 40;

constexpr int kSampleSeconds = 6;
// Stop adding samples this far below the wanted length: no step writes more than this.
constexpr std::size_t kStepAllowance = 256;
constexpr int kMaxRepeat = 4;

// One engine's state, moving towards the phase targets with some noise.
// An engine's cylinders keep their character from flight to flight: the offsets are the
// engine's, with a little change per flight.
struct Engine {
    EngineColumns columns{};
    std::array<int, 6> egtOffset{}, chtOffset{};
    std::array<int, 6> egt{}, cht{};
    int oil = 0, ff = 0, cld = 0, oilPressure = 0;
    double fuelUsedTenths = 0;
    // This flight's drifts (the first engine's) and lean test.
    std::array<int, 6> chtDrift{};
    int oilPressureDrift = 0;
    std::vector<int> leanOrder;
    int leanStartFf = 0;
    std::array<int, 6> leanStartEgt{}, leanPeakFf{};
};

struct FlightModel {
    Random& random;
    bool fuelFlow;
    AircraftColumns aircraft;
    std::vector<Engine> engines;
    Exceedance exceedance = Exceedance::kNone;
    int hotCylinder = 0;
    const PhaseTargets* phase = nullptr;
    int rpm = 0, map = 0, hp = 0, oat = 0, bat = 0, mark = 0;
    std::array<int, 50> notAvailableFor{};  // samples each column still sends the marker
    bool trended = false;
    bool leanPlanned = false;
    int cruiseSamples = 0;
    int leanStep = -1;  // the sweep's sample while it runs, else -1

    bool Is(Exceedance e) const { return exceedance == e; }
    bool InCruise() const { return phase == &kCruise; }
    bool InDescent() const { return phase == &kDescent; }
    bool Leaning() const { return leanStep >= 0; }
};

// Moves v a quarter of the way to target (at most `step`), plus noise, within range.
int Approach(Random& random, int v, int target, int step, int noise, Range range) {
    int move = std::clamp((target - v) / 4, -step, step);
    return range.Clamp(v + move + random.Between(-noise, noise));
}

// Applies a phase change at once: the pilot moves the throttle in one go.
void EnterPhase(FlightModel& m, const PhaseTargets& phase) {
    bool first = m.phase == nullptr;
    m.phase = &phase;
    m.rpm = kRpmRange.Clamp(phase.rpm + m.random.Between(-20, 20));
    m.map = kMapRange.Clamp(phase.map + m.random.Between(-5, 5));
    m.hp = kHpRange.Clamp(phase.hp + m.random.Between(-2, 2));
    for (Engine& e : m.engines) {
        e.ff = kFuelFlowRange.Clamp(phase.ff + m.random.Between(-5, 5));
        if (!first) continue;
        for (int c = 0; c < 6; ++c) {
            e.egt[c] = kEgtRange.Clamp(phase.egt + e.egtOffset[c]);
            e.cht[c] = kChtRange.Clamp(phase.cht + e.chtOffset[c]);
        }
        e.oil = phase.oil;
        e.oilPressure = phase.oilPressure;
    }
}

// The trouble of a flight is the first engine's; a twin's other engine runs as usual.
bool Troubled(const FlightModel& m, const Engine& e, Exceedance kind) {
    return m.Is(kind) && &e == &m.engines.front();
}

int ChtTarget(const FlightModel& m, const Engine& e, int c) {
    const int rise = Troubled(m, e, Exceedance::kHotCylinder) && m.InCruise() && c == m.hotCylinder
                         ? kHotCylinderRise
                         : 0;
    return m.phase->cht + e.chtOffset[c] + rise + (m.InCruise() ? e.chtDrift[c] : 0);
}

void StepEngine(FlightModel& m, Engine& e) {
    const PhaseTargets& p = *m.phase;
    const bool shock = m.Is(Exceedance::kShockCooling) && m.InDescent();
    const Range chtRange = m.trended                 ? kTrendedChtRange
                           : m.Is(Exceedance::kNone) ? kChtRange
                                                     : kHotChtRange;
    int chtBefore = 0, chtAfter = 0;
    for (int c = 0; c < 6; ++c) {
        e.egt[c] = Approach(m.random, e.egt[c], p.egt + e.egtOffset[c], 25, 4, kEgtRange);
        chtBefore += e.cht[c];
        // A sudden power cut: the heads fall towards a much cooler target, fast.
        const int target = shock ? ChtTarget(m, e, c) - 120 : ChtTarget(m, e, c);
        e.cht[c] = Approach(m.random, e.cht[c], target, shock ? kShockCoolingStep : 3, 1, chtRange);
        chtAfter += e.cht[c];
    }
    const bool oilTrouble = Troubled(m, e, Exceedance::kOil) && m.InCruise();
    e.oil = Approach(m.random, e.oil, p.oil + (oilTrouble ? kOilRise : 0), 1, 1,
                     m.Is(Exceedance::kOil) ? kHotOilRange : kOilRange);
    const Range oilPressureRange = m.trended                ? kTrendedOilPressureRange
                                   : m.Is(Exceedance::kOil) ? kLowOilPressureRange
                                                            : kOilPressureRange;
    e.oilPressure =
        Approach(m.random, e.oilPressure,
                 p.oilPressure - (oilTrouble ? kOilPressureDrop : 0) + e.oilPressureDrift, 1, 1,
                 oilPressureRange);
    e.ff = Approach(m.random, e.ff, p.ff, 3, 1, kFuelFlowRange);
    // Degrees per minute of the mean head temperature: ten samples a minute.
    e.cld = (shock ? kShockCoolingRange : kCoolingRange).Clamp((chtAfter - chtBefore) * 10 / 6);
    e.fuelUsedTenths += e.ff * kSampleSeconds / 3600.0;
}

// The sweep starts from the engine's fuel flow and EGTs as they are; each cylinder's peak lies
// at its place in the order, and its EGT follows a parabola through its start value.
void StartLeanSweep(FlightModel& m) {
    m.leanStep = 0;
    for (Engine& e : m.engines) {
        e.leanStartFf = e.ff;
        for (std::size_t k = 0; k < e.leanOrder.size(); ++k) {
            const auto c = static_cast<std::size_t>(e.leanOrder[k] - 1);
            e.leanPeakFf[c] =
                e.ff - kLeanFirstPeakTenths - kLeanPeakStepTenths * static_cast<int>(k);
            e.leanStartEgt[c] = e.egt[c];
        }
    }
}

void LeanEngine(FlightModel& m, Engine& e) {
    const int ff =
        e.leanStartFf - (m.leanStep * kLeanSweepTenths + kLeanSweepSamples / 2) / kLeanSweepSamples;
    e.fuelUsedTenths += (ff - e.ff) * kSampleSeconds / 3600.0;
    e.ff = kFuelFlowRange.Clamp(ff);
    for (std::size_t c = 0; c < 6; ++c) {
        const double fromStart = (e.leanStartFf - e.leanPeakFf[c]) / 10.0;
        const double fromPeak = (e.ff - e.leanPeakFf[c]) / 10.0;
        const double rise = kLeanEgtPerGphSquared * (fromStart * fromStart - fromPeak * fromPeak);
        e.egt[c] = kLeanEgtRange.Clamp(e.leanStartEgt[c] + static_cast<int>(std::lround(rise)) +
                                       m.random.Between(-1, 1));
    }
}

// The pilot leans a while into the cruise, then goes back to the cruise mixture; a cruise that
// ends first ends the sweep with it.
void AdvanceLeanSweep(FlightModel& m) {
    if (!m.leanPlanned) return;
    if (!m.InCruise()) {
        if (m.Leaning()) m.leanPlanned = false;
        m.leanStep = -1;
        return;
    }
    if (!m.Leaning() && ++m.cruiseSamples == kLeanStartCruiseSamples) {
        StartLeanSweep(m);
    } else if (m.Leaning() && ++m.leanStep > kLeanSweepSamples) {
        m.leanStep = -1;
        m.leanPlanned = false;
    }
    if (!m.Leaning()) return;
    for (Engine& e : m.engines) LeanEngine(m, e);
}

void StepAircraft(FlightModel& m) {
    const PhaseTargets& p = *m.phase;
    m.rpm = Approach(m.random, m.rpm, p.rpm, 10, 5, kRpmRange);
    m.map = Approach(m.random, m.map, p.map, 2, 1, kMapRange);
    m.hp = Approach(m.random, m.hp, p.hp, 1, 1, kHpRange);
    m.oat = Approach(m.random, m.oat, m.oat, 0, 1, kOatRange);
    m.bat = Approach(m.random, m.bat, 140, 1, 1, kBatteryRange);
    m.mark = m.random.OneIn(1500) ? 1 : 0;
    for (Engine& e : m.engines) StepEngine(m, e);
    AdvanceLeanSweep(m);
}

// Now and then a probe stops reading for a few samples.
void MaybeLoseProbe(FlightModel& m) {
    if (!m.random.OneIn(300)) return;
    const Engine& e = m.engines[static_cast<std::size_t>(
        m.random.Between(0, static_cast<int>(m.engines.size()) - 1))];
    int c = m.random.Between(0, 11);
    int column = c < 6 ? e.columns.egt[c] : e.columns.cht[c - 6];
    m.notAvailableFor[column] = m.random.Between(1, 5);
}

void Put(SampleEncoder::Columns& wanted, int column, int value) {
    if (column >= 0) wanted[column] = value;
}

SampleEncoder::Columns WantedColumns(FlightModel& m, const SampleEncoder::Columns& current) {
    SampleEncoder::Columns wanted = current;
    for (const Engine& e : m.engines) {
        for (int c = 0; c < 6; ++c) {
            Put(wanted, e.columns.egt[c], e.egt[c]);
            Put(wanted, e.columns.cht[c], e.cht[c]);
        }
        Put(wanted, e.columns.oil, e.oil);
        Put(wanted, e.columns.cld, e.cld);
        if (m.fuelFlow) {
            Put(wanted, e.columns.ff, e.ff);
            Put(wanted, e.columns.usd, static_cast<int>(e.fuelUsedTenths));
        }
    }
    Put(wanted, m.aircraft.oat, m.oat);
    Put(wanted, m.aircraft.bat, m.bat);
    Put(wanted, m.aircraft.mark, m.mark);
    Put(wanted, m.aircraft.rpm, m.rpm);
    Put(wanted, m.aircraft.map, m.map);
    Put(wanted, m.aircraft.hp, m.hp);
    if (!m.engines.empty()) Put(wanted, m.aircraft.oilPressure, m.engines.front().oilPressure);
    for (int column = 0; column < 50; ++column) {
        if (m.notAvailableFor[column] > 0) {
            wanted[column].reset();
            --m.notAvailableFor[column];
        }
    }
    return wanted;
}

Engine MakeEngine(Random& random, const EngineColumns& columns) {
    Engine e;
    e.columns = columns;
    for (int c = 0; c < 6; ++c) {
        e.egtOffset[c] = random.Between(-40, 40);
        e.chtOffset[c] = random.Between(-20, 20);
    }
    return e;
}

// The engine as it is on one flight: its own offsets moved a few degrees.
Engine EngineForFlight(Random& random, const Engine& engine) {
    Engine e;
    e.columns = engine.columns;
    e.egtOffset = engine.egtOffset;
    e.chtOffset = engine.chtOffset;
    for (int c = 0; c < 6; ++c) {
        e.egtOffset[c] = std::clamp(e.egtOffset[c] + random.Between(-4, 4), -40, 40);
        e.chtOffset[c] = std::clamp(e.chtOffset[c] + random.Between(-2, 2), -20, 20);
    }
    return e;
}

Exceedance ExceedanceOf(const GeneratorOptions& options, int index) {
    if (!options.exceedances || index % 4 != 1) return Exceedance::kNone;
    switch (index / 4 % 3) {
        case 0:
            return Exceedance::kHotCylinder;
        case 1:
            return Exceedance::kOil;
        default:
            return Exceedance::kShockCooling;
    }
}

const PhaseTargets& PhaseAt(std::size_t done, std::size_t total) {
    if (done * 10 < total) return kClimb;
    if (done * 100 < total * 85) return kCruise;
    return kDescent;
}

// A record of odd length that changes nothing: one value byte at position 3.7, which neither
// table shows with the sensors generated here (the single-engine table has no channel there,
// the twin-engine one T2, which is never recorded). It gives a block its even length.
std::string ParityRecord() {
    RawRecord record;
    record.presence[3] = 0x80;
    record.values = {1};
    return RecordBytes(record);
}

std::uint32_t FlightConfig(const GeneratorOptions& options) {
    std::uint32_t config = kCommonSensors;
    if (!options.twinEngine) config |= kSingleOnlySensors;
    if (options.fuelFlow) config |= kFuelBit;
    return config;
}

bool Trended(const GeneratorOptions& o) {
    return o.oilPressureTrendPerFlight != 0 ||
           std::any_of(o.chtTrendPerFlight.begin(), o.chtTrendPerFlight.end(),
                       [](double rate) { return rate != 0; });
}

int Drift(double rate, int flightNumber) {
    return static_cast<int>(std::lround(rate * (flightNumber - 1)));
}

// The first engine's drifts on this flight, and each engine's lean test.
void PlanDriftsAndLeanTest(FlightModel& m, const GeneratorOptions& o, int flightNumber) {
    m.trended = Trended(o);
    Engine& first = m.engines.front();
    for (std::size_t c = 0; c < 6; ++c)
        first.chtDrift[c] = Drift(o.chtTrendPerFlight[c], flightNumber);
    first.oilPressureDrift = Drift(o.oilPressureTrendPerFlight, flightNumber);
    m.leanPlanned = !o.leanOrder.empty() && (o.leanFlight == 0 || o.leanFlight == flightNumber);
    first.leanOrder = o.leanOrder;
    if (m.engines.size() > 1)
        m.engines.back().leanOrder = o.rightLeanOrder.empty() ? o.leanOrder : o.rightLeanOrder;
}

std::string FlightBlock(const GeneratorOptions& options, const FlightStart& start,
                        const std::vector<Engine>& engines, int index, Random& random) {
    SampleEncoder encoder(options.twinEngine, start.config);
    FlightModel m{
        random, options.fuelFlow, options.twinEngine ? kTwinAircraft : kSingleAircraft, {}};
    for (const Engine& e : engines) m.engines.push_back(EngineForFlight(random, e));
    PlanDriftsAndLeanTest(m, options, start.flightNumber);
    m.exceedance = ExceedanceOf(options, index);
    m.hotCylinder = random.Between(0, 5);
    m.oat = random.Between(35, 55);
    m.bat = 140;

    std::string block = FlightHeaderBytes(start);
    const std::size_t target = options.bytesPerFlight;
    int pendingRepeats = 0;
    bool wroteSample = false;
    while (!wroteSample || block.size() + kStepAllowance <= target) {
        const PhaseTargets& phase = PhaseAt(block.size(), target);
        if (m.phase != &phase) {
            EnterPhase(m, phase);
        } else if (!m.Leaning() && pendingRepeats < kMaxRepeat && random.OneIn(8)) {
            ++pendingRepeats;  // a sample just like the one before
            continue;
        } else {
            StepAircraft(m);
        }
        MaybeLoseProbe(m);
        block += encoder.Encode(WantedColumns(m, encoder.Current()),
                                static_cast<std::uint8_t>(pendingRepeats));
        pendingRepeats = 0;
        wroteSample = true;
    }
    if (pendingRepeats > 0) {
        block += encoder.Encode(encoder.Current(), static_cast<std::uint8_t>(pendingRepeats));
    }
    if (block.size() % 2 != 0) block += ParityRecord();
    return block;
}

// The years a flight header's seven bits hold, counted from 1900.
constexpr int kFirstYear = 1900;
constexpr int kLastYear = kFirstYear + 127;

constexpr bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

constexpr int DaysInMonth(int year, int month) {
    constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// Minutes since the first flight's day began, as a date and time: the days run on over the
// ends of months and years as a calendar's do.
struct Moment {
    int month, day, year, hour, minute;
};
Moment MomentAfter(const GeneratorOptions& o, int minutes) {
    const int total = o.hour * 60 + o.minute + minutes;
    Moment at{o.month, o.day, o.year, total / 60 % 24, total % 60};
    for (int days = total / 1440; days > 0; --days) {
        if (++at.day <= DaysInMonth(at.year, at.month)) continue;
        at.day = 1;
        if (++at.month > 12) {
            at.month = 1;
            ++at.year;
        }
    }
    return at;
}

constexpr int kMinutesBetweenFlights = 150;

FlightStart StartOf(const GeneratorOptions& options, int index, Random& random) {
    Moment at = MomentAfter(options, index * kMinutesBetweenFlights);
    FlightStart start;
    start.flightNumber = static_cast<std::uint16_t>(options.firstFlightNumber + index);
    start.config = FlightConfig(options);
    start.unitByte = 32;
    start.month = at.month;
    start.day = at.day;
    start.year = at.year - 1900;
    start.hour = at.hour;
    start.minute = at.minute;
    start.second = random.Between(0, 29) * 2;
    return start;
}

std::string Decimal(long long value) {
    return std::to_string(value);
}

std::string HeaderSection(const GeneratorOptions& o, const std::vector<FlightStart>& starts,
                          const std::vector<std::string>& blocks) {
    Moment download = MomentAfter(o, o.flights * kMinutesBetweenFlights);
    std::string text;
    text += HeaderLine("U," + o.aircraftId);
    // A 14-volt system's limits; the engine values stay inside the others unless a flight is
    // made to cross them.
    text += HeaderLine("A,155,125,500,415,60,1650,230,90");
    text += HeaderLine("F,0,56,0,2950,0");
    text += HeaderLine("T," + Decimal(download.month) + "," + Decimal(download.day) + "," +
                       Decimal(download.year % 100) + "," + Decimal(download.hour) + "," +
                       Decimal(download.minute) + ",0");
    text += HeaderLine(std::string("C,") + (o.twinEngine ? "760" : "700") + ",4127,1,0,213");
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        text += HeaderLine("D," + Decimal(starts[i].flightNumber) + "," +
                           Decimal(static_cast<long long>(blocks[i].size() / 2)));
    }
    text += HeaderLine("L,0");
    return text;
}

// The "U" line carries the identification as its one field: a "," or "*" would end the field
// early, a line end the line, and a line longer than a reader takes counts as damaged. Other
// control characters and bytes outside ASCII would reach the screen and the CSV files as they
// are; a monitor's keys give none of them.
bool WritableAircraftId(const std::string& id) {
    const bool printable = std::all_of(
        id.begin(), id.end(), [](char c) { return c >= ' ' && c <= '~' && c != ',' && c != '*'; });
    return printable && id.size() <= kLongestAircraftId;
}

// The cylinders 1 to 6, each once.
bool IsCylinderOrder(std::vector<int> order) {
    std::sort(order.begin(), order.end());
    return order == std::vector<int>{1, 2, 3, 4, 5, 6};
}

void CheckDriftsAndLeanTest(const GeneratorOptions& o) {
    auto require = [](bool ok, const std::string& what) {
        if (!ok) throw std::invalid_argument(what);
    };
    for (const double rate : o.chtTrendPerFlight) {
        require(std::isfinite(rate) && std::abs(rate) <= kMostChtTrendPerFlight,
                "a CHT trend must be -10 to 10 degrees F a flight");
    }
    require(std::isfinite(o.oilPressureTrendPerFlight) &&
                std::abs(o.oilPressureTrendPerFlight) <= kMostOilPressureTrendPerFlight,
            "an oil pressure trend must be -2 to 2 psi a flight");
    require(o.leanOrder.empty() || IsCylinderOrder(o.leanOrder),
            "a lean test's order must name the cylinders 1 to 6 once each");
    require(o.rightLeanOrder.empty() ||
                (IsCylinderOrder(o.rightLeanOrder) && o.twinEngine && !o.leanOrder.empty()),
            "a right engine's lean test order needs a twin, a left engine's order and the "
            "cylinders 1 to 6 once each");
    const int last = o.firstFlightNumber + std::max(o.flights - 1, 0);
    require(o.leanFlight == 0 || (!o.leanOrder.empty() && o.leanFlight >= o.firstFlightNumber &&
                                  o.leanFlight <= last && o.flights > 0),
            "the lean test's flight must be one of the flights written, with an order");
}

void CheckOptions(const GeneratorOptions& o) {
    auto require = [](bool ok, const std::string& what) {
        if (!ok) throw std::invalid_argument(what);
    };
    require(o.flights >= 0 && o.flights <= kMaxGeneratedFlights, "flights must be 0 to 129");
    require(o.bytesPerFlight >= kMinBytesPerFlight && o.bytesPerFlight <= kMaxBytesPerFlight,
            "bytes per flight must be 128 to 130000");
    require(o.year >= kFirstYear && o.year <= kLastYear, "the year must be 1900 to 2027");
    require(o.month >= 1 && o.month <= 12 && o.day >= 1 && o.day <= DaysInMonth(o.year, o.month),
            "no such date");
    require(o.hour >= 0 && o.hour <= 23 && o.minute >= 0 && o.minute <= 59, "no such time");
    // A flight header holds the years 1900 to 2027 only.
    const int lastStart = std::max(o.flights - 1, 0) * kMinutesBetweenFlights;
    require(MomentAfter(o, lastStart).year <= kLastYear, "the last flight would start after 2027");
    CheckDriftsAndLeanTest(o);
    require(WritableAircraftId(o.aircraftId),
            "the aircraft identification may hold only printable ASCII characters other than , "
            "and *, at most " +
                std::to_string(kLongestAircraftId) + " of them");
}

}  // namespace

std::string GenerateDataFile(const GeneratorOptions& options) {
    CheckOptions(options);
    Random random(options.seed);
    std::vector<Engine> engines;
    if (options.twinEngine) {
        engines = {MakeEngine(random, kLeftEngine), MakeEngine(random, kRightEngine)};
    } else {
        engines = {MakeEngine(random, kSingleEngine)};
    }
    std::vector<FlightStart> starts;
    std::vector<std::string> blocks;
    for (int i = 0; i < options.flights; ++i) {
        starts.push_back(StartOf(options, i, random));
        blocks.push_back(FlightBlock(options, starts.back(), engines, i, random));
    }
    std::string file = HeaderSection(options, starts, blocks);
    for (const std::string& block : blocks) file += block;
    file += HeaderLine("E,0");
    return file;
}

}  // namespace tarvex::sample

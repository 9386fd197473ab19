/*
 * Turns one flight's samples into a list of charts that can be drawn without going back to the
 * samples. BuildFlightCharts walks the fixed chart order and asks AddChart for one chart per
 * quantity and engine side; AddChart gathers the matching columns, thins each into a series and
 * attaches unit, limit lines and the spans beyond them. Nothing is added for a quantity the flight
 * lacks, so callers must look at how the list grew rather than assume a chart came. Marks and
 * phases belong to the whole flight and are copied into each chart at the end.
 */
#include "report/flight_charts.h"

#include <algorithm>
#include <array>

#include "report/number_text.h"

namespace tarvex::report {

namespace {

struct ChartKind {
    Quantity quantity;
    const char* title;
};

// The order here is the order of the finished charts. A quantity missing from this table gets no
// chart; MARK columns are read separately by MarkSamples.
constexpr std::array<ChartKind, 16> kChartOrder = {{
    {Quantity::kEgt, "EGT"},
    {Quantity::kCht, "CHT"},
    {Quantity::kTit, "TIT"},
    {Quantity::kOil, "Oil temperature"},
    {Quantity::kOilPressure, "Oil pressure"},
    {Quantity::kCdt, "Compressor discharge (CDT)"},
    {Quantity::kIat, "Intake air (IAT)"},
    {Quantity::kCoolingRate, "CHT cooling rate (CLD)"},
    {Quantity::kEgtSpread, "EGT spread (DIF)"},
    {Quantity::kRpm, "RPM"},
    {Quantity::kMap, "Manifold pressure"},
    {Quantity::kHorsePower, "Horsepower"},
    {Quantity::kFuelFlow, "Fuel flow"},
    {Quantity::kFuelUsed, "Fuel used"},
    {Quantity::kVolts, "Voltage"},
    {Quantity::kOat, "Outside air"},
}};

// Returns a string because the degree sign takes more than one byte in UTF-8 and would not fit a
// char.
std::string Degrees(char unit) {
    return std::string("\u00B0") + unit;
}

// "GPH" flows give gallons used, "LPH" litres, "PPH" pounds, "KPH" kilograms.
std::string FuelUsedUnit(const std::string& flowUnit) {
    // The size test has to come first: substr(1) throws on an empty string.
    if (flowUnit.size() == 3 && flowUnit.substr(1) == "PH") {
        switch (flowUnit.front()) {
            case 'G':
                return "gal";
            case 'L':
                return "l";
            case 'P':
                return "lb";
            case 'K':
                return "kg";
            default:
                break;
        }
    }
    // Any other flow unit still gets a neutral word, so the axis is never labelled with a wrong
    // unit.
    return "used";
}

// Engine temperatures and outside air carry separate unit letters, so one flight may show °F for
// the engine and °C for OAT. Fuel flow shows the caller's unit as given, and fuel used is derived
// from it.
std::string UnitOf(Quantity q, const FlightSamples& flight, const std::string& fuelUnit) {
    switch (q) {
        case Quantity::kEgt:
        case Quantity::kCht:
        case Quantity::kTit:
        case Quantity::kOil:
        case Quantity::kCdt:
        case Quantity::kIat:
        case Quantity::kEgtSpread:
            return Degrees(flight.engineUnit);
        case Quantity::kCoolingRate:
            return Degrees(flight.engineUnit) + "/min";
        case Quantity::kOilPressure:
            return "psi";
        case Quantity::kHorsePower:
            return "HP";
        case Quantity::kOat:
            return Degrees(flight.oatUnit);
        case Quantity::kRpm:
            return "rpm";
        case Quantity::kMap:
            return "inHg";
        case Quantity::kFuelFlow:
            return fuelUnit;
        case Quantity::kFuelUsed:
            return FuelUsedUnit(fuelUnit);
        case Quantity::kVolts:
            return "V";
        default:
            return "";
    }
}

const char* SideText(EngineSide side) {
    switch (side) {
        case EngineSide::kLeft:
            return ", left engine";
        case EngineSide::kRight:
            return ", right engine";
        default:
            return "";
    }
}

std::string LimitText(const char* name, std::int32_t raw, bool tenths) {
    return std::string(name) + " " + ShownValue(raw, tenths);
}

// The position of a line in this list is what SampleSpan::line refers to, so the list must reach
// the chart in the order BeyondSpans saw it. The last two fields are high and always; where always
// is left out it stays false, as for DIF and voltage. Quantities without an alarm limit give an
// empty list.
std::vector<LimitLine> LimitsOf(Quantity q, const AlarmLimits& limits) {
    switch (q) {
        case Quantity::kCht:
            return {{kChi, LimitText("CHT limit", limits[kChi], false), limits[kChi], true, true}};
        case Quantity::kTit:
            return {{kThi, LimitText("TIT limit", limits[kThi], false), limits[kThi], true, true}};
        case Quantity::kOil:
            return {{kOhi, LimitText("high", limits[kOhi], false), limits[kOhi], true, true},
                    {kOlo, LimitText("low", limits[kOlo], false), limits[kOlo], false, true}};
        case Quantity::kEgtSpread:
            return {{kDif, LimitText("DIF limit", limits[kDif], false), limits[kDif], true}};
        // CLD is negative while the heads cool; the limit is on cooling faster than CLD.
        case Quantity::kCoolingRate:
            // With a CLD limit of 60 the line lies at -60 and counts as a low limit: -65 is beyond
            // it, -60 and -40 are not.
            return {{kCld, LimitText("shock cooling", -limits[kCld], false), -limits[kCld], false,
                     true}};
        case Quantity::kVolts:
            // Only the label is written in tenths. The raw limit stays unscaled, because IsBeyond
            // compares it with raw sample values.
            return {{kVhi, LimitText("high", limits[kVhi], true), limits[kVhi], true},
                    {kVlo, LimitText("low", limits[kVlo], true), limits[kVlo], false}};
        default:
            return {};
    }
}

// Strict on both sides: a value exactly at the limit is not beyond it.
bool IsBeyond(const LimitLine& line, std::int32_t raw) {
    return line.high ? raw > line.raw : raw < line.raw;
}

// Per limit line, the spans of samples in which any of the chart's columns is beyond it.
std::vector<SampleSpan> BeyondSpans(const FlightSamples& flight,
                                    const std::vector<std::size_t>& columns,
                                    const std::vector<LimitLine>& limits) {
    std::vector<SampleSpan> spans;
    // Spans come out grouped by limit line and in time order within each line. They are found on
    // the full samples, not the thinned points, so their ends are exact sample numbers.
    for (std::size_t l = 0; l < limits.size(); ++l) {
        bool open = false;
        for (std::size_t s = 0; s < flight.SampleCount(); ++s) {
            bool beyond = false;
            for (std::size_t c : columns) {
                // One column beyond the limit is enough, so spans of different cylinders that
                // touch or overlap merge into one. A sample that is not available never counts,
                // whatever number is stored for it.
                beyond |= flight.Available(s, c) && IsBeyond(limits[l], flight.Value(s, c));
            }
            // Both ends are inclusive. For 410, 416, 418, 415 against a high limit of 415, the
            // span opens at sample 1, is stretched to 2 and ends there. As last moves along with
            // every sample, a span still open at the end of the flight needs no closing.
            if (beyond && open) spans.back().last = s;
            if (beyond && !open) spans.push_back({l, s, s});
            open = beyond;
        }
    }
    return spans;
}

// The samples at which a MARK column turns on.
std::vector<std::size_t> MarkSamples(const FlightSamples& flight) {
    std::vector<std::size_t> marks;
    for (std::size_t c = 0; c < flight.columns.size(); ++c) {
        if (flight.columns[c].quantity != Quantity::kMark) continue;
        bool before = false;
        for (std::size_t s = 0; s < flight.SampleCount(); ++s) {
            // A sample that is not available counts as off, so a mark that is on both before and
            // after a gap is listed twice.
            const bool on = flight.Available(s, c) && flight.Value(s, c) != 0;
            if (on && !before) marks.push_back(s);
            before = on;
        }
    }
    // With more than one MARK column the samples arrive column by column. Sorting restores time
    // order and brings equal samples together, which std::unique needs in order to drop them.
    std::sort(marks.begin(), marks.end());
    marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
    return marks;
}

// Adds at most one chart, holding a series for each column of this quantity on this side.
void AddChart(std::vector<Chart>& charts, const FlightSamples& flight, const ChartKind& kind,
              EngineSide side, const ChartOptions& options) {
    Chart chart;
    std::vector<std::size_t> columns;
    for (std::size_t c = 0; c < flight.columns.size(); ++c) {
        const ColumnInfo& column = flight.columns[c];
        if (column.quantity != kind.quantity || column.side != side) continue;
        columns.push_back(c);
        ChartSeries series;
        series.name = column.cylinder > 0 ? std::to_string(column.cylinder) : column.heading;
        series.cylinder = column.cylinder;
        series.tenths = column.tenths;
        series.runs = ThinSeries(flight, c, kPlotWidth);
        chart.series.push_back(std::move(series));
    }
    // Leaves before push_back, so charts does not grow for a quantity this side did not record.
    // BuildFlightCharts relies on that when it counts charts.
    if (columns.empty()) return;
    chart.title = std::string(kind.title) + SideText(side);
    chart.unit = UnitOf(kind.quantity, flight, options.fuelUnit);
    chart.side = side;
    chart.sampleCount = flight.SampleCount();
    chart.start = flight.start;
    chart.limits = LimitsOf(kind.quantity, options.limits);
    // For a flight that is not judged the limit lines are still set; only the spans beyond them
    // stay empty.
    if (options.judged) chart.beyond = BeyondSpans(flight, columns, chart.limits);
    // The warning is about limits, so a chart without limit lines does not carry it.
    chart.limitsUnverified = options.limitsUnverified && !chart.limits.empty();
    charts.push_back(std::move(chart));
}

// The lowest and highest value shown of a chart; false when it has none.
bool ValueRange(const Chart& chart, double& low, double& high) {
    bool any = false;
    for (const ChartSeries& series : chart.series) {
        for (const ChartRun& run : series.runs) {
            for (const ChartPoint& p : run) {
                const double v = series.tenths ? p.raw / 10.0 : p.raw;
                low = any ? std::min(low, v) : v;
                high = any ? std::max(high, v) : v;
                any = true;
            }
        }
    }
    return any;
}

void ShareRange(Chart& left, Chart& right) {
    double low = 0, high = 0, otherLow = 0, otherHigh = 0;
    const bool hasLeft = ValueRange(left, low, high);
    const bool hasRight = ValueRange(right, otherLow, otherHigh);
    // If either side has no values there is nothing to compare, and each chart keeps its own
    // scale.
    if (!hasLeft || !hasRight) return;
    // Both charts get the union of the two ranges: 1200 to 1450 on the left and 1180 to 1500 on
    // the right give 1180 to 1500 for both.
    for (Chart* chart : {&left, &right}) {
        chart->hasSharedRange = true;
        chart->sharedLow = std::min(low, otherLow);
        chart->sharedHigh = std::max(high, otherHigh);
    }
}

bool HasSide(const FlightSamples& flight, EngineSide side) {
    for (const ColumnInfo& c : flight.columns) {
        if (c.side == side) return true;
    }
    return false;
}

}  // namespace

std::vector<Chart> BuildFlightCharts(const FlightSamples& flight, const ChartOptions& options) {
    std::vector<Chart> charts;
    // One column assigned to the left or right engine is enough to treat the flight as a twin's.
    const bool twin = HasSide(flight, EngineSide::kLeft) || HasSide(flight, EngineSide::kRight);
    for (const ChartKind& kind : kChartOrder) {
        // Voltage and outside air are looked up under the aircraft side, so a twin gets one chart
        // of each instead of a pair.
        if (kind.quantity == Quantity::kVolts || kind.quantity == Quantity::kOat) {
            AddChart(charts, flight, kind, EngineSide::kAircraft, options);
        } else if (twin) {
            const std::size_t before = charts.size();
            AddChart(charts, flight, kind, EngineSide::kLeft, options);
            AddChart(charts, flight, kind, EngineSide::kRight, options);
            // Only a full pair shares a scale; if one engine lacks the quantity, charts[before +
            // 1] would not exist. The references are taken after both charts are added, since
            // growing the vector could move the earlier one.
            if (charts.size() == before + 2) ShareRange(charts[before], charts[before + 1]);
        } else {
            AddChart(charts, flight, kind, EngineSide::kSingle, options);
        }
    }
    const std::vector<std::size_t> marks = MarkSamples(flight);
    for (Chart& chart : charts) {
        chart.marks = marks;
        chart.phases = options.phases;
    }
    return charts;
}

}  // namespace tarvex::report

#include "report/engine_history.h"

#include <algorithm>
#include <limits>
#include <map>
#include <tuple>

#include "decoding/csv_line.h"
#include "report/cruise_trends.h"
#include "report/number_text.h"
#include "report/page_text.h"
#include "report/svg_chart.h"

namespace tarvex::report {

namespace {

int CylinderCount(const std::vector<const FlightSummary*>& flights) {
    int count = 0;
    for (const FlightSummary* f : flights) {
        for (const EngineStatistics& e : f->stats.engines) {
            for (int c = 0; c < kMaxCylinders; ++c) {
                if (e.chtByCylinder[static_cast<std::size_t>(c)].present ||
                    e.egtByCylinder[static_cast<std::size_t>(c)].present) {
                    count = std::max(count, c + 1);
                }
            }
        }
    }
    return count;
}

const char* SideName(EngineSide side) {
    return side == EngineSide::kLeft ? "left" : side == EngineSide::kRight ? "right" : "";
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

const EngineStatistics* EngineOf(const FlightSummary& f, EngineSide side) {
    for (const EngineStatistics& e : f.stats.engines) {
        if (e.side == side) return &e;
    }
    return nullptr;
}

// The fuel a flight burned: the engines' fuel-used readings added up.
double FuelUsed(const FlightSummary& f, bool& any) {
    double fuel = 0;
    for (const EngineStatistics& e : f.stats.engines) {
        if (!e.fuelUsed.present) continue;
        fuel += e.fuelUsed.value;
        any = true;
    }
    return fuel;
}

struct Totals {
    std::size_t flights = 0, repeats = 0, flightsBeyond = 0, withNotes = 0;
    double hours = 0, fuel = 0, cutShortHours = 0;
    bool anyFuel = false;
    std::array<double, kAlarmLimitCount> minutesBeyond{};

    void Take(const FlightSummary& f) {
        if (!f.HasSamples()) return;
        if (!f.Counted()) {
            ++repeats;
            return;
        }
        ++flights;
        hours += f.durationHours;
        if (f.CutShort()) cutShortHours += f.durationHours;
        fuel += FuelUsed(f, anyFuel);
        flightsBeyond += f.AnyBeyond() ? 1 : 0;
        withNotes += f.notes.empty() ? 0 : 1;
        if (!f.judged) return;
        for (int a = 0; a < kAlarmLimitCount; ++a) {
            minutesBeyond[static_cast<std::size_t>(a)] +=
                MinutesOf(f.stats.samplesBeyond[static_cast<std::size_t>(a)], f.sampleCount);
        }
    }
};

void AppendTotalsRow(std::string& out, const std::string& name, const Totals& t,
                     const std::string& fuelUnit) {
    out +=
        "<tr><td class=\"l\">" + name + "</td><td>" + std::to_string(t.flights) + "</td><td>" +
        std::to_string(t.repeats) + "</td><td>" + DurationText(t.hours) +
        (t.cutShortHours > 0 ? " <small>(" + DurationText(t.cutShortHours) + " cut short)</small>"
                             : "") +
        "</td><td>" + (t.anyFuel ? Fixed(t.fuel, 1) + "&#8239;" + Escape(fuelUnit) : kNoValue) +
        "</td><td>" + std::to_string(t.flightsBeyond) + "</td><td>" + std::to_string(t.withNotes) +
        "</td><td class=\"l wrap\">";
    std::string beyond;
    for (int a = 0; a < kAlarmLimitCount; ++a) {
        const double minutes = t.minutesBeyond[static_cast<std::size_t>(a)];
        if (minutes <= 0) continue;
        if (!beyond.empty()) beyond += "<br>";
        beyond += std::string("<span class=\"item\">") +
                  kLimitNames[static_cast<std::size_t>(a)].title + " " + Fixed(minutes, 1) +
                  "&#8239;min</span>";
    }
    out += (beyond.empty() ? "none" : beyond) + "</td></tr>\n";
}

std::string FuelUsedUnitOf(const AircraftHistory& aircraft,
                           const std::vector<DataFileReport>& files) {
    const std::string flow =
        aircraft.files.empty() ? "GPH" : files[aircraft.files.front()].info.fuelUnit;
    if (flow == "GPH") return "gal";
    if (flow == "LPH") return "l";
    if (flow == "PPH") return "lb";
    if (flow == "KPH") return "kg";
    return "";
}

void AppendTotals(std::string& out, const AircraftHistory& aircraft,
                  const std::vector<DataFileReport>& files) {
    const std::string fuelUnit = FuelUsedUnitOf(aircraft, files);
    out +=
        "<h3>Totals</h3><div class=\"scroll\"><table class=\"totals\"><thead><tr>"
        "<th class=\"l\">Data file</th><th>Flights</th><th>Copies left out</th><th>Engine "
        "time</th><th>Fuel used</th><th>Flights beyond limits</th><th>Flights with notes</th>"
        "<th class=\"l\">Time beyond limits</th></tr></thead><tbody>\n";
    Totals all;
    for (std::size_t i : aircraft.files) {
        Totals t;
        for (const FlightSummary& f : files[i].flights) {
            t.Take(f);
            all.Take(f);
        }
        AppendTotalsRow(out, Escape(files[i].info.fileName), t, fuelUnit);
    }
    if (aircraft.files.size() > 1) AppendTotalsRow(out, "<b>All files</b>", all, fuelUnit);
    out += "</tbody></table></div>\n";
}

const char* LeftOutText(LeftOut why) {
    switch (why) {
        case LeftOut::kSameBytes:
            return "the same bytes";
        case LeftOut::kDamaged:
            return "damaged where the copy used is sound";
        default:
            return "shorter than the copy used";
    }
}

constexpr std::size_t kCopiesListed = 50;

// The copies of a flight left out, each with the file of the copy used and why.
void AppendCopiesLeftOut(std::string& out, const AircraftHistory& aircraft,
                         const std::vector<DataFileReport>& files) {
    if (aircraft.copiesLeftOut.empty()) return;
    std::string items;
    std::size_t listed = 0;
    for (const FlightSummary* f : aircraft.copiesLeftOut) {
        if (listed++ == kCopiesListed) {
            items += "<li>and " + std::to_string(aircraft.copiesLeftOut.size() - kCopiesListed) +
                     " more, marked in the flights tables of their files.</li>";
            break;
        }
        items += "<li>" + FlightName(*f) + " of " + DateText(f->month, f->day, f->year) + " " +
                 HourMinuteText(f->start) + " in " + Escape(files[f->fileIndex].info.fileName) +
                 ": " + LeftOutText(f->leftOut) + "; the copy in " +
                 Escape(files[static_cast<std::size_t>(f->usedFile)].info.fileName) +
                 " is used.</li>";
    }
    out += "<p>" +
           Plural(aircraft.copiesLeftOut.size(), "copy of a flight was", "copies of flights were") +
           " left out (same aircraft, flight number, date and time as a flight counted):</p>"
           "<ul class=\"repeats\">" +
           items + "</ul>\n";
}

void AppendLeftOut(std::string& out, const AircraftHistory& aircraft, const PageOptions& options) {
    std::size_t leftOut = 0;
    for (const FlightSummary* f : aircraft.flights) leftOut += f->charted ? 0 : 1;
    if (leftOut == 0) return;
    out += "<p class=\"left-out\">Charts of single flights are drawn for the " +
           std::to_string(options.notableCharted) +
           " most recent flights with an exceedance, a note or damaged data, and for the last " +
           std::to_string(options.lastCharted) + " flights. " +
           Plural(leftOut, "flight has", "flights have") +
           " no charts on this page; they are in the tables. Run <code>tarvex-report --flight "
           "N</code> to chart flight N as well, or <code>--all-charts</code> to chart every "
           "flight.</p>\n";
}

const char* SideTitle(EngineSide side) {
    return side == EngineSide::kLeft    ? ", left engine"
           : side == EngineSide::kRight ? ", right engine"
                                        : "";
}

long MinuteOf(const FlightSummary& f) {
    return DayNumber(f.year, f.month, f.day) * 1440L + f.start.hour * 60L + f.start.minute;
}

// Where each flight lands on a chart across flights: minutes from the first.
struct TimeAxis {
    long first = 0;
    std::size_t span = 1;
    std::vector<std::size_t> at;
};

TimeAxis TimeAxisOf(const std::vector<const FlightSummary*>& flights) {
    TimeAxis axis;
    if (flights.empty()) return axis;
    axis.first = MinuteOf(*flights.front());
    for (const FlightSummary* f : flights) {
        axis.at.push_back(static_cast<std::size_t>(std::max(0L, MinuteOf(*f) - axis.first)));
    }
    axis.span = axis.at.back() + 1;
    return axis;
}

bool Damaged(const FlightSummary& f) {
    return f.damage.Any();
}

// One line across the flights: the peak `pick` takes from the engine of each, a gap where a
// flight has none; a damaged flight's point is drawn hollow. More flights than the chart has
// room for go in per pixel column as the lowest, the median and the highest.
template <typename Pick>
void AddSeriesAcross(Chart& chart, const std::vector<const FlightSummary*>& flights,
                     const TimeAxis& axis, EngineSide side, std::string name, int style,
                     Pick pick) {
    ChartSeries series;
    series.name = std::move(name);
    series.cylinder = style;
    const bool grouped = flights.size() > kFlightsDrawnOneByOne;
    ChartRun run;
    std::vector<std::int32_t> column;
    std::size_t columnAt = 0;
    auto closeColumn = [&] {
        if (column.empty()) return;
        std::sort(column.begin(), column.end());
        run.push_back({columnAt, column[column.size() / 2]});
        series.bands.push_back({columnAt, column.front(), column.back()});
        column.clear();
    };
    for (std::size_t i = 0; i < flights.size(); ++i) {
        const EngineStatistics* e = EngineOf(*flights[i], side);
        const Peak* p = e == nullptr ? nullptr : &pick(*e);
        if (p == nullptr || !p->present) {
            closeColumn();
            if (!run.empty()) series.runs.push_back(std::move(run));
            run.clear();
            continue;
        }
        if (Damaged(*flights[i])) {
            series.hollow.push_back({axis.at[i], p->raw});
            continue;
        }
        if (!grouped) {
            run.push_back({axis.at[i], p->raw});
            continue;
        }
        const std::size_t pixel = axis.at[i] * static_cast<std::size_t>(kPlotWidth) / axis.span;
        const std::size_t at = (pixel * axis.span + axis.span / 2) / kPlotWidth;
        if (!column.empty() && at != columnAt) closeColumn();
        columnAt = at;
        column.push_back(p->raw);
    }
    closeColumn();
    if (!run.empty()) series.runs.push_back(std::move(run));
    if (!series.runs.empty() || !series.hollow.empty()) chart.series.push_back(std::move(series));
}

Chart ChartAcross(const std::vector<const FlightSummary*>& flights, const TimeAxis& axis,
                  EngineSide side, const std::string& title, char unit) {
    Chart chart;
    chart.title = title + SideTitle(side) +
                  (flights.size() > kFlightsDrawnOneByOne
                       ? " <small>(per pixel column: lowest, median and highest)</small>"
                       : "");
    chart.unit = std::string("\u00B0") + unit;
    chart.side = side;
    chart.sampleCount = axis.span;
    chart.acrossFlights = true;
    chart.startDay = axis.first / 1440;
    chart.startMinute = static_cast<int>(axis.first % 1440);
    return chart;
}

// Each cylinder's peak CHT or EGT across the flights of one engine, on one scale.
Chart PeakChart(const std::vector<const FlightSummary*>& flights, const TimeAxis& axis,
                EngineSide side, bool cht, int cylinders, char unit) {
    Chart chart = ChartAcross(flights, axis, side,
                              std::string("Peak ") + (cht ? "CHT" : "EGT") + " by cylinder", unit);
    for (int c = 0; c < cylinders; ++c) {
        const auto at = static_cast<std::size_t>(c);
        AddSeriesAcross(chart, flights, axis, side, std::to_string(c + 1), c + 1,
                        [cht, at](const EngineStatistics& e) -> const Peak& {
                            return (cht ? e.chtByCylinder : e.egtByCylinder)[at];
                        });
    }
    if (cht && !flights.empty()) {
        const std::int32_t limit = flights.back()->limits[kChi];
        chart.limits.push_back({kChi, "CHT limit " + std::to_string(limit), limit, true, true});
    }
    return chart;
}

Chart OilChart(const std::vector<const FlightSummary*>& flights, const TimeAxis& axis,
               EngineSide side, char unit) {
    Chart chart = ChartAcross(flights, axis, side, "Oil temperature min and max", unit);
    AddSeriesAcross(chart, flights, axis, side, "min", 1,
                    [](const EngineStatistics& e) -> const Peak& { return e.oilLow; });
    AddSeriesAcross(chart, flights, axis, side, "max", 2,
                    [](const EngineStatistics& e) -> const Peak& { return e.oilHigh; });
    return chart;
}

void AppendFigure(std::string& out, const Chart& chart) {
    out += "<figure><figcaption>" + chart.title + "</figcaption>";
    AppendChartSvg(out, chart);
    out += "</figure>\n";
}

void TakeRange(const Chart& chart, double& low, double& high) {
    auto take = [&](std::int32_t v) {
        low = std::min(low, static_cast<double>(v));
        high = std::max(high, static_cast<double>(v));
    };
    for (const ChartSeries& series : chart.series) {
        for (const ChartRun& run : series.runs) {
            for (const ChartPoint& p : run) take(p.raw);
        }
        for (const ChartBand& band : series.bands) {
            take(band.low);
            take(band.high);
        }
        for (const ChartPoint& p : series.hollow) take(p.raw);
    }
}

// A twin's engines come side by side, left then right, on one scale, so the two compare at a
// glance; an engine without values for the quantity keeps its place in the row.
void AppendChartRow(std::string& out, std::vector<Chart> charts) {
    const bool any =
        std::any_of(charts.begin(), charts.end(), [](const Chart& c) { return !c.series.empty(); });
    if (!any) return;
    if (charts.size() > 1) {
        double low = std::numeric_limits<double>::max();
        double high = std::numeric_limits<double>::lowest();
        for (const Chart& chart : charts) TakeRange(chart, low, high);
        for (Chart& chart : charts) {
            chart.hasSharedRange = true;
            chart.sharedLow = low;
            chart.sharedHigh = high;
        }
    }
    for (const Chart& chart : charts) AppendFigure(out, chart);
}

// The charts take the flights in the unit of the first; flights in another unit are left out
// of them (and said to be).
void AppendHistoryCharts(std::string& out, const std::vector<const FlightSummary*>& all) {
    if (all.size() < 2) return;
    const char unit = all.front()->engineUnit;
    std::vector<const FlightSummary*> flights;
    for (const FlightSummary* f : all) {
        if (f->engineUnit == unit) flights.push_back(f);
    }
    const int cylinders = CylinderCount(flights);
    const TimeAxis axis = TimeAxisOf(flights);
    out += "<div class=\"charts history\">\n";
    const std::vector<EngineSide> sides = SidesOf(flights);
    for (int kind = 0; kind < 3; ++kind) {
        std::vector<Chart> row;
        row.reserve(sides.size());
        for (EngineSide side : sides) {
            row.push_back(kind == 2 ? OilChart(flights, axis, side, unit)
                                    : PeakChart(flights, axis, side, kind == 0, cylinders, unit));
        }
        AppendChartRow(out, std::move(row));
    }
    out += "</div>\n";
    if (flights.size() < all.size()) {
        out += "<p><small>" + Plural(all.size() - flights.size(), "flight", "flights") +
               " recorded in another unit than &#176;" + std::string(1, unit) +
               " are in the table but not in these charts.</small></p>\n";
    }
}

std::string OilPressureText(const EngineStatistics& e) {
    return e.oilPressureLow.present ? ShownValue(e.oilPressureLow.raw, false) : kNoValue;
}

std::string FlightLink(const FlightSummary& f) {
    if (!f.charted) return std::to_string(f.number);
    return "<a href=\"#" + f.anchor + "\">" + std::to_string(f.number) + "</a>";
}

void AppendHistoryRow(std::string& out, const FlightSummary& f, const std::string& fileName,
                      int cylinders, bool twin, bool unverified) {
    const Judgement judgement{f.judged ? &f.limits : nullptr, f.engineUnit, unverified};
    const std::string deg = Degrees(f.engineUnit);
    for (const EngineStatistics& e : f.stats.engines) {
        out += "<tr><td>" + DateText(f.month, f.day, f.year) + " " + HourMinuteText(f.start) +
               "</td><td>" + FlightLink(f) + "</td><td class=\"l\">" + Escape(fileName) + "</td>";
        if (twin) out += std::string("<td class=\"l\">") + SideName(e.side) + "</td>";
        out +=
            "<td>" + DurationText(f.durationHours) + (f.CutShort() ? ", cut short" : "") + "</td>";
        for (int c = 0; c < cylinders; ++c) {
            out += Cell(MarkedPeak(e.chtByCylinder[static_cast<std::size_t>(c)], {.unit = deg},
                                   kChi, judgement));
        }
        for (int c = 0; c < cylinders; ++c) {
            out += Cell(PeakValueText(e.egtByCylinder[static_cast<std::size_t>(c)], {.unit = deg}));
        }
        out += Cell(MarkedPeak(e.spreadHigh, {.unit = deg}, kDif, judgement));
        out += Cell(MarkedPeak(e.oilLow, {.unit = deg}, kOlo, judgement) + "&#8211;" +
                    MarkedPeak(e.oilHigh, {.unit = deg}, kOhi, judgement));
        out += "<td>" + OilPressureText(e) + "</td><td>" +
               (e.fuelUsed.present ? Fixed(e.fuelUsed.value, 1) : std::string(kNoValue)) +
               "</td><td class=\"l wrap\">";
        std::string beyond;
        if (!f.judged) beyond = "not judged: damaged data";
        for (int a = 0; f.judged && a < kAlarmLimitCount; ++a) {
            const bool aircraft = a == kVhi || a == kVlo;
            // The aircraft's voltage is told once, with the first engine.
            const std::size_t n = aircraft
                                      ? (&e == &f.stats.engines.front()
                                             ? f.stats.samplesBeyond[static_cast<std::size_t>(a)]
                                             : 0)
                                      : e.samplesBeyond[static_cast<std::size_t>(a)];
            if (n == 0) continue;
            if (!beyond.empty()) beyond += "<br>";
            beyond += std::string("<span class=\"item over\">") +
                      kLimitNames[static_cast<std::size_t>(a)].code + " " +
                      Fixed(MinutesOf(n, f.sampleCount), 1) + "&#8239;min</span>";
        }
        out += beyond + "</td><td>" + (f.notes.empty() ? "" : std::to_string(f.notes.size())) +
               "</td></tr>\n";
    }
}

void AppendHistoryTable(std::string& out, const std::vector<const FlightSummary*>& flights,
                        const std::vector<DataFileReport>& files) {
    const int cylinders = CylinderCount(flights);
    const bool twin = SidesOf(flights).size() > 1;
    out +=
        "<div class=\"scroll\"><table class=\"history-table\"><thead><tr><th>Start</th>"
        "<th>Flight</th><th class=\"l\">Data file</th>";
    if (twin) out += "<th class=\"l\">Engine</th>";
    out += "<th>Engine time</th>";
    for (int c = 1; c <= cylinders; ++c) out += "<th>CHT " + std::to_string(c) + "</th>";
    for (int c = 1; c <= cylinders; ++c) out += "<th>EGT " + std::to_string(c) + "</th>";
    out +=
        "<th>EGT spread</th><th>Oil min&#8211;max</th><th>Oil pressure min</th>"
        "<th>Fuel used</th><th class=\"l\">Beyond limits</th><th>Notes</th></tr></thead><tbody>\n";
    for (const FlightSummary* f : flights) {
        if (!f->listed) continue;
        const DataFileReport& file = files[f->fileIndex];
        AppendHistoryRow(out, *f, file.info.fileName, cylinders, twin, file.LimitsUnverified());
    }
    out += "</tbody></table></div>\n";
}

// Every flight's notes in one list, so a note on a flight without charts is seen too.
void AppendAllNotes(std::string& out, const std::vector<const FlightSummary*>& flights,
                    const std::vector<DataFileReport>& files) {
    std::string items;
    for (const FlightSummary* f : flights) {
        if (!f->listed) continue;
        for (const FlightNote& note : f->notes) {
            items += "<li>" + FlightLink(*f) + " <small>" +
                     Escape(files[f->fileIndex].info.fileName) + " " +
                     DateText(f->month, f->day, f->year) + "</small>: " + Escape(note.text) +
                     "</li>";
        }
    }
    if (items.empty()) return;
    out += "<h3>Notes</h3>\n<ul class=\"notes\">" + items + "</ul>\n";
}

// The peak a limit is judged on, of an engine (the aircraft's voltage from the flight's).
const Peak& PeakFor(AlarmLimit limit, const EngineStatistics& e, const FlightStatistics& stats) {
    switch (limit) {
        case kVhi:
            return stats.voltsHigh;
        case kVlo:
            return stats.voltsLow;
        case kDif:
            return e.spreadHigh;
        case kChi:
            return e.chtHigh;
        case kCld:
            return e.coolingFastest;
        case kThi:
            return e.titHigh;
        case kOhi:
            return e.oilHigh;
        default:
            return e.oilLow;
    }
}

struct Exceedance {
    const FlightSummary* flight;
    const EngineStatistics* engine;
    AlarmLimit limit;
    double minutes;
};

std::vector<Exceedance> ExceedancesOf(const AircraftHistory& aircraft) {
    std::vector<Exceedance> list;
    for (const FlightSummary* f : aircraft.flights) {
        if (!f->judged) continue;
        for (const EngineStatistics& e : f->stats.engines) {
            for (int a = 0; a < kAlarmLimitCount; ++a) {
                const bool volts = a == kVhi || a == kVlo;
                if (volts && &e != &f->stats.engines.front()) continue;
                const std::size_t n = volts ? f->stats.samplesBeyond[static_cast<std::size_t>(a)]
                                            : e.samplesBeyond[static_cast<std::size_t>(a)];
                if (n == 0) continue;
                list.push_back({f, &e, static_cast<AlarmLimit>(a), MinutesOf(n, f->sampleCount)});
            }
        }
    }
    std::stable_sort(list.begin(), list.end(), [](const Exceedance& a, const Exceedance& b) {
        return a.minutes > b.minutes;
    });
    return list;
}

constexpr std::size_t kExceedancesListed = 50;

// The flights beyond a limit, the longest time beyond first.
void AppendExceedances(std::string& out, const AircraftHistory& aircraft,
                       const std::vector<DataFileReport>& files, bool twin) {
    const std::vector<Exceedance> list = ExceedancesOf(aircraft);
    if (list.empty()) return;
    out +=
        "<h3>Exceedances, longest first</h3><div class=\"scroll\"><table "
        "class=\"exceedances\"><thead><tr><th>Flight</th><th>Date</th>";
    if (twin) out += "<th class=\"l\">Engine</th>";
    out += "<th class=\"l\">Limit</th><th>Peak</th><th>Minutes beyond</th></tr></thead><tbody>\n";
    for (std::size_t i = 0; i < list.size() && i < kExceedancesListed; ++i) {
        const Exceedance& x = list[i];
        const FlightSummary& f = *x.flight;
        const LimitName& name = kLimitNames[static_cast<std::size_t>(x.limit)];
        const bool volts = x.limit == kVhi || x.limit == kVlo;
        const Judgement judgement{&f.limits, f.engineUnit, files[f.fileIndex].LimitsUnverified()};
        const PeakStyle style{
            .unit = LimitUnit(x.limit, f.engineUnit), .tenths = volts, .withUnit = true};
        out += "<tr><td>" + FlightLink(f) + "</td><td>" + DateText(f.month, f.day, f.year) + " " +
               HourMinuteText(f.start) + "</td>";
        if (twin)
            out +=
                std::string("<td class=\"l\">") + (volts ? "" : SideName(x.engine->side)) + "</td>";
        out += std::string("<td class=\"l\">") + name.title + " " +
               LimitValue(f.limits, x.limit, f.engineUnit) + "</td>" +
               Cell(MarkedPeak(PeakFor(x.limit, *x.engine, f.stats), style, x.limit, judgement)) +
               "<td>" + Fixed(x.minutes, 1) + "</td></tr>\n";
    }
    out += "</tbody></table></div>\n";
    if (list.size() > kExceedancesListed) {
        out +=
            "<p><small>" +
            Plural(list.size() - kExceedancesListed, "more exceedance is", "more exceedances are") +
            " in the table of every flight below.</small></p>\n";
    }
}

struct AircraftFigures {
    double hours = 0;
    std::size_t beyond = 0;
};

AircraftFigures FiguresOf(const AircraftHistory& aircraft) {
    AircraftFigures figures;
    for (const FlightSummary* f : aircraft.flights) {
        figures.hours += f->durationHours;
        figures.beyond += f->AnyBeyond() ? 1 : 0;
    }
    return figures;
}

std::string DateSpan(const AircraftHistory& aircraft) {
    if (aircraft.flights.empty()) return kNoValue;
    const FlightSummary& first = *aircraft.flights.front();
    const FlightSummary& last = *aircraft.flights.back();
    return DateText(first.month, first.day, first.year) + " &#8211; " +
           DateText(last.month, last.day, last.year);
}

std::string AircraftAnchor(std::size_t index) {
    return "aircraft" + std::to_string(index);
}

// Warnings that belong at the top of the aircraft: a file named by itself, limits unverified.
// The drifts of the cruise values, with the rule that found them; nothing before any cruise.
void AppendCruiseTrends(std::string& out, const std::vector<const FlightSummary*>& flights) {
    const bool anyCruise = std::any_of(flights.begin(), flights.end(), [](const FlightSummary* f) {
        return f->stats.cruiseSamples > 0;
    });
    if (!anyCruise) return;
    out += "<h3>Cruise trends</h3>\n<p class=\"rules\">" +
           Escape(CruiseTrendRulesText(flights.back()->engineUnit)) + "</p>\n";
    const std::vector<CruiseTrend> trends = CruiseTrends(flights);
    if (trends.empty()) {
        out += "<p>No cruise value drifts beyond that.</p>\n";
        return;
    }
    out += "<ul class=\"trends\">\n";
    for (const CruiseTrend& t : trends) out += "<li>" + Escape(t.text) + "</li>\n";
    out += "</ul>\n";
}

void AppendAircraftWarnings(std::string& out, const AircraftHistory& aircraft,
                            const std::vector<DataFileReport>& files) {
    if (!aircraft.unnamedBecause.empty()) {
        out += "<p class=\"warning\">This aircraft is named by its data file: " +
               Escape(aircraft.unnamedBecause) + ".</p>\n";
    }
    for (std::size_t i : aircraft.files) {
        if (!files[i].LimitsUnverified()) continue;
        out += "<p class=\"warning\">" + Escape(files[i].info.fileName) + ": the " +
               kUnverifiedText +
               "; its limit lines, marks and times beyond limits here rest on it.</p>\n";
    }
}

}  // namespace

void AppendAircraftList(std::string& out, const std::vector<AircraftHistory>& aircraft,
                        const std::vector<DataFileReport>& files,
                        const std::vector<std::string>& namedAgain) {
    out +=
        "<h1>Flight report</h1>\n<div class=\"scroll\"><table class=\"aircraft-list\"><thead><tr>"
        "<th class=\"l\">Aircraft</th><th>Flights</th><th class=\"l\">Dates</th><th>Engine "
        "time</th><th>Flights beyond limits</th><th>Data files</th></tr></thead><tbody>\n";
    for (std::size_t a = 0; a < aircraft.size(); ++a) {
        const AircraftHistory& h = aircraft[a];
        const AircraftFigures figures = FiguresOf(h);
        out += "<tr><td class=\"l\"><a href=\"#" + AircraftAnchor(a) + "\">" + Escape(h.name) +
               "</a>" + (h.unnamedBecause.empty() ? "" : " <small>named by its file</small>") +
               "</td><td>" + std::to_string(h.flights.size()) + "</td><td class=\"l\">" +
               DateSpan(h) + "</td><td>" + DurationText(figures.hours) + "</td><td>" +
               std::to_string(figures.beyond) + "</td><td>" + std::to_string(h.files.size()) +
               "</td></tr>\n";
    }
    out += "</tbody></table></div>\n";
    std::size_t read = 0;
    for (const AircraftHistory& h : aircraft) read += h.files.size();
    out += "<p><small>" + Plural(read, "data file", "data files") + " read.";
    for (const std::string& name : namedAgain) {
        out += " " + Escape(name) + " was given more than once and read once.";
    }
    (void)files;
    out += "</small></p>\n";
}

void AppendAircraftHistory(std::string& out, std::size_t index, const AircraftHistory& aircraft,
                           const std::vector<DataFileReport>& files, const PageOptions& options) {
    const std::vector<const FlightSummary*>& flights = aircraft.flights;
    out += "<div class=\"aircraft\" id=\"" + AircraftAnchor(index) +
           "\"><section class=\"history\"><h1>" + Escape(aircraft.name) + "</h1>\n";
    AppendAircraftWarnings(out, aircraft, files);
    out += "<p>" + Plural(flights.size(), "flight", "flights") + " from " +
           Plural(aircraft.files.size(), "data file", "data files") +
           ", in time order. Peaks are the highest reading of each cylinder in the flight; marked "
           "values went beyond the monitor's alarm limits.</p>\n";
    AppendCopiesLeftOut(out, aircraft, files);
    AppendLeftOut(out, aircraft, options);
    AppendExceedances(out, aircraft, files, SidesOf(flights).size() > 1);
    AppendTotals(out, aircraft, files);
    AppendHistoryCharts(out, flights);
    AppendCruiseTrends(out, flights);
    if (aircraft.unlisted > 0) {
        out += "<p class=\"left-out\">The notes and tables below show the " +
               std::to_string(flights.size() - aircraft.unlisted) + " most recent of the " +
               std::to_string(flights.size()) + " flights; the " +
               Plural(aircraft.unlisted, "earlier one is", "earlier ones are") +
               " in the charts above, the totals and the table file (<code>tarvex-report --table "
               "FILE</code>).</p>\n";
    }
    AppendAllNotes(out, flights, files);
    if (!flights.empty()) {
        out += "<h3>Every flight</h3>\n";
        AppendHistoryTable(out, flights, files);
    }
    out += "</section>\n";
}

}  // namespace tarvex::report

/*
 * Writes the HTML that sums up aircraft: a list of them all, and for each a history with warnings,
 * copies left out, exceedances, totals, charts, cruise trends, notes and a table of flights. The
 * parts append to one string in page order, and some of their sentences point to tables "above" or
 * "below", so the order of the calls matters. Flights are reached through pointers held by the
 * aircraft's history, and each leads to its data file by fileIndex into `files`, so both must
 * outlive the call. The flights must be in time order, as the time axis, the date span and the
 * grouping of chart points rely on it. Charts convert temperatures to one unit for the history,
 * while the table rows keep the unit each flight was recorded in.
 */
#include "report/engine_history.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <tuple>

#include "decoding/csv_line.h"
#include "report/cruise_standouts.h"
#include "report/cruise_trends.h"
#include "report/history_units.h"
#include "report/number_text.h"
#include "report/page_text.h"
#include "report/svg_chart.h"

namespace tarvex::report {

namespace {

// Gives the highest cylinder number with a CHT or EGT peak in some flight, not how many have one:
// readings from cylinders 1 and 4 alone give 4. Columns and lines can then be numbered straight
// from the index.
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

// An engine that is neither left nor right has no side to name and gets an empty text.
const char* SideName(EngineSide side) {
    return side == EngineSide::kLeft ? "left" : side == EngineSide::kRight ? "right" : "";
}

// The pointer leads into the flight's own statistics; it is null when the flight has no engine on
// that side, which callers must test.
const EngineStatistics* EngineOf(const FlightSummary& f, EngineSide side) {
    for (const EngineStatistics& e : f.stats.engines) {
        if (e.side == side) return &e;
    }
    return nullptr;
}

// The fuel a flight burned: the engines' fuel-used readings added up.
double FuelUsed(const FlightSummary& f, bool& any) {
    // `any` is set here but not cleared, so a caller can pass the same flag for many flights and
    // learn whether at least one had a reading. That tells a burn of zero from no fuel data.
    double fuel = 0;
    for (const EngineStatistics& e : f.stats.engines) {
        if (!e.fuelUsed.present) continue;
        fuel += e.fuelUsed.value;
        any = true;
    }
    return fuel;
}

// Sums for one row of the totals table. One is kept for each file and one for all files, and both
// are fed the same flights through Take.
struct Totals {
    std::size_t flights = 0, repeats = 0, flightsBeyond = 0, withNotes = 0;
    double hours = 0, fuel = 0, cutShortHours = 0;
    bool anyFuel = false;
    std::array<double, kAlarmLimitCount> minutesBeyond{};

    // fuelFactor turns the flight's fuel into the history's unit; none: it cannot be.
    void Take(const FlightSummary& f, std::optional<double> fuelFactor) {
        // A flight without samples is counted nowhere, not even among the copies.
        if (!f.HasSamples()) return;
        // A copy adds only to `repeats`. Returning here keeps its hours, fuel and minutes from
        // being counted twice.
        if (!f.Counted()) {
            ++repeats;
            return;
        }
        ++flights;
        hours += f.durationHours;
        // These hours are also in `hours`; the row shows them in brackets as a part of the total,
        // not on top of it.
        if (f.CutShort()) cutShortHours += f.durationHours;
        // Without a factor FuelUsed is not called, so anyFuel stays as it was. A file whose fuel
        // cannot be converted thus shows no value rather than a zero.
        if (fuelFactor) fuel += FuelUsed(f, anyFuel) * *fuelFactor;
        flightsBeyond += f.AnyBeyond() ? 1 : 0;
        withNotes += f.notes.empty() ? 0 : 1;
        // Flights that are not judged have already added their hours and fuel above; only their
        // times beyond limits are kept out.
        if (!f.judged) return;
        for (int a = 0; a < kAlarmLimitCount; ++a) {
            minutesBeyond[static_cast<std::size_t>(a)] +=
                MinutesOf(f.stats.samplesBeyond[static_cast<std::size_t>(a)], f.sampleCount);
        }
    }
};

// `name` goes into the page as markup, since the row for all files passes a bold tag, so callers
// must escape a file name first.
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
        // Only limits with some time beyond them are listed; when none has any, the cell reads
        // "none".
        if (minutes <= 0) continue;
        if (!beyond.empty()) beyond += "<br>";
        beyond += std::string("<span class=\"item\">") +
                  kLimitNames[static_cast<std::size_t>(a)].title + " " + Fixed(minutes, 1) +
                  "&#8239;min</span>";
    }
    out += (beyond.empty() ? "none" : beyond) + "</td></tr>\n";
}

// The fuel flow unit of the data files holding most of the aircraft's flights.
std::string HistoryFuelUnit(const AircraftHistory& aircraft,
                            const std::vector<DataFileReport>& files) {
    std::map<std::string, std::size_t> count;
    for (const FlightSummary* f : aircraft.flights) ++count[files[f->fileIndex].info.fuelUnit];
    // The first file's unit is the starting choice and another must have strictly more flights to
    // replace it. With three flights each in GPH and LPH and a first file in LPH, LPH stays. It
    // also stands when there are no flights to count.
    std::string unit = aircraft.files.empty() ? "GPH" : files[aircraft.files.front()].info.fuelUnit;
    for (const auto& [u, n] : count) {
        // Reading count[unit] may add a zero entry for the first file's unit while the loop runs.
        // That is allowed here because inserting into a std::map leaves its iterators valid.
        if (n > count[unit]) unit = u;
    }
    return unit;
}

// Turns a flow per hour into the amount it adds up to. An unknown flow unit gives an empty text,
// so the number then stands without a unit.
std::string FuelUsedUnitOf(const std::string& flow) {
    if (flow == "GPH") return "gal";
    if (flow == "LPH") return "l";
    if (flow == "PPH") return "lb";
    if (flow == "KPH") return "kg";
    return "";
}

// Flights whose fuel is counted in another unit than the history's: converted, or, between a
// volume and a mass, left out of the fuel totals.
void AppendFuelUnitNote(std::string& out, const std::map<std::string, std::size_t>& converted,
                        const std::map<std::string, std::size_t>& leftOut,
                        const std::string& flow) {
    std::string text;
    // Both maps are keyed by the unit the files recorded, so files that share a unit are told in
    // one sentence with their flights added up.
    for (const auto& [unit, n] : converted) {
        text += "The fuel of " + Plural(n, "flight", "flights") + " recorded in " + Escape(unit) +
                " is shown in " + FuelUsedUnitOf(flow) + ", converted. ";
    }
    for (const auto& [unit, n] : leftOut) {
        text += "The fuel of " + Plural(n, "flight", "flights") + " recorded in " + Escape(unit) +
                " does not convert to " + Escape(flow) + " and is left out of the fuel used. ";
    }
    if (!text.empty()) out += "<p><small>" + text + "</small></p>\n";
}

void AppendTotals(std::string& out, const AircraftHistory& aircraft,
                  const std::vector<DataFileReport>& files) {
    const std::string flow = HistoryFuelUnit(aircraft, files);
    const std::string fuelUnit = FuelUsedUnitOf(flow);
    out +=
        "<h3>Totals</h3><div class=\"scroll\"><table class=\"totals\"><thead><tr>"
        "<th class=\"l\">Data file</th><th>Flights</th><th>Copies left out</th><th>Engine "
        "time</th><th>Fuel used</th><th>Flights beyond limits</th><th>Flights with notes</th>"
        "<th class=\"l\">Time beyond limits</th></tr></thead><tbody>\n";
    Totals all;
    std::map<std::string, std::size_t> converted, leftOut;
    for (std::size_t i : aircraft.files) {
        const std::string& own = files[i].info.fuelUnit;
        // Converting 1 gives the factor for a whole file. Both units are per hour, so the ratio of
        // the flows is also that of the amounts: 1 GPH is about 3.785 LPH, and 10 gallons are
        // about 37.9 litres.
        const std::optional<double> factor = FuelIn(1, own, flow);
        Totals t;
        for (const FlightSummary& f : files[i].flights) {
            t.Take(f, factor);
            all.Take(f, factor);
        }
        // t.flights is complete only after the loop above. A file that holds nothing but copies
        // has no counted flight here and so gives no note about its unit.
        if (own != flow && t.flights > 0) (factor ? converted : leftOut)[own] += t.flights;
        AppendTotalsRow(out, Escape(files[i].info.fileName), t, fuelUnit);
    }
    // With a single file this row would only repeat the one above it.
    if (aircraft.files.size() > 1) AppendTotalsRow(out, "<b>All files</b>", all, fuelUnit);
    out += "</tbody></table></div>\n";
    AppendFuelUnitNote(out, converted, leftOut, flow);
}

const char* LeftOutText(LeftOut why) {
    switch (why) {
        case LeftOut::kSameBytes:
            return "the same bytes";
        case LeftOut::kDamaged:
            return "damaged where the copy used is sound";
        // Any other reason gets this text, so a new LeftOut value needs a case of its own or it
        // will be described as a shorter copy.
        default:
            return "shorter than the copy used";
    }
}

// Limits the list on the page; the copies beyond it are told as a number.
constexpr std::size_t kCopiesListed = 50;

// The copies of a flight left out, each with the file of the copy used and why.
void AppendCopiesLeftOut(std::string& out, const AircraftHistory& aircraft,
                         const std::vector<DataFileReport>& files) {
    if (aircraft.copiesLeftOut.empty()) return;
    std::string items;
    std::size_t listed = 0;
    for (const FlightSummary* f : aircraft.copiesLeftOut) {
        // The count is compared before it goes up, so this holds at the 51st copy, when 50 items
        // are written. With 53 copies the last item says "and 3 more".
        if (listed++ == kCopiesListed) {
            items += "<li>and " + std::to_string(aircraft.copiesLeftOut.size() - kCopiesListed) +
                     " more, marked in the flights tables of their files.</li>";
            break;
        }
        // usedFile indexes `files` without a check, so a flight in copiesLeftOut must have it set
        // to the file of the copy that was used.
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
    // The number comes from the flights' `charted` marks but the rule in the text from `options`.
    // The marks must be set beforehand, and from the same options, for the sentence to be true.
    for (const FlightSummary* f : aircraft.flights) leftOut += f->charted ? 0 : 1;
    if (leftOut == 0) return;
    out +=
        "<p class=\"left-out\">Charts of single flights are drawn for the " +
        std::to_string(options.notableCharted) +
        " most recent flights with an exceedance, a note, a lean test or damaged data, and for the "
        "last " +
        std::to_string(options.lastCharted) + " flights. " +
        Plural(leftOut, "flight has", "flights have") +
        " no charts on this page; they are in the tables. Run <code>tarvex-report --flight "
        "N</code> to chart flight N as well, or <code>--all-charts</code> to chart every "
        "flight.</p>\n";
}

// Ends a chart's title; an aircraft with one engine gets nothing added, so its titles name no
// side.
const char* SideTitle(EngineSide side) {
    return side == EngineSide::kLeft    ? ", left engine"
           : side == EngineSide::kRight ? ", right engine"
                                        : "";
}

// Seconds are dropped, so two flights that start in the same minute share a place on the charts.
long MinuteOf(const FlightSummary& f) {
    return DayNumber(f.year, f.month, f.day) * 1440L + f.start.hour * 60L + f.start.minute;
}

// Where each flight lands on a chart across flights: minutes from the first.
struct TimeAxis {
    // Counted in minutes on MinuteOf's scale; ChartAcross splits it back into a day and a minute
    // of the day.
    long first = 0;
    // Starts at 1 and not 0 because AddSeriesAcross divides by it.
    std::size_t span = 1;
    // Runs parallel to the flights the axis was made from: at[i] belongs to flights[i]. An axis
    // must be used only with that same list.
    std::vector<std::size_t> at;
};

TimeAxis TimeAxisOf(const std::vector<const FlightSummary*>& flights) {
    TimeAxis axis;
    if (flights.empty()) return axis;
    axis.first = MinuteOf(*flights.front());
    for (const FlightSummary* f : flights) {
        // The difference is held at zero before the cast; a negative one would become a huge
        // unsigned place.
        axis.at.push_back(static_cast<std::size_t>(std::max(0L, MinuteOf(*f) - axis.first)));
    }
    // The last flight's place is taken as the largest, which holds because the flights are in time
    // order. Starts at 0, 1440 and 4320 minutes give a span of 4321, so each place is below the
    // span.
    axis.span = axis.at.back() + 1;
    return axis;
}

bool Damaged(const FlightSummary& f) {
    return f.damage.Any();
}

// A flight's value for one line of a history chart, in the chart's unit; none when the flight
// has no such value.
using PickAcross =
    std::function<std::optional<double>(const FlightSummary&, const EngineStatistics&)>;

// What a line does where a flight has no value: break (a peak not recorded), or join the
// flights either side (a flight without a cruise is left out of the cruise charts).
enum class Missing : std::uint8_t { kGap, kLeftOut };

// One line across the flights: the value `pick` takes from the engine of each; a damaged
// flight's point is drawn hollow. More flights than the chart has room for go in per pixel
// column as the lowest, the median and the highest.
void AddSeriesAcross(Chart& chart, const std::vector<const FlightSummary*>& flights,
                     const TimeAxis& axis, EngineSide side, std::string name, int style,
                     const PickAcross& pick, bool tenths = false, Missing missing = Missing::kGap) {
    ChartSeries series;
    series.name = std::move(name);
    series.cylinder = style;
    series.tenths = tenths;
    // Decided on the number of all flights, with or without a value, by the same test ChartAcross
    // uses for its title. Changing one alone would make the title describe a different drawing.
    const bool grouped = flights.size() > kFlightsDrawnOneByOne;
    ChartRun run;
    std::vector<std::int32_t> column;
    std::size_t columnAt = 0;
    // Ends the pixel column being gathered: its median becomes a point of the line and its
    // extremes a band. An empty column is passed over, so it can be called at any time.
    auto closeColumn = [&] {
        if (column.empty()) return;
        std::sort(column.begin(), column.end());
        // An even count takes the upper of the two middle values: 300, 310, 320 and 330 give 320.
        // The line thus shows a value that some flight really had.
        run.push_back({columnAt, column[column.size() / 2]});
        series.bands.push_back({columnAt, column.front(), column.back()});
        column.clear();
    };
    for (std::size_t i = 0; i < flights.size(); ++i) {
        const EngineStatistics* e = EngineOf(*flights[i], side);
        // A flight without this engine is treated like one whose engine lacks the value.
        const std::optional<double> v = e == nullptr ? std::nullopt : pick(*flights[i], *e);
        if (!v) {
            // Neither the run nor an open column is ended, so the line goes on from the flight
            // before to the flight after.
            if (missing == Missing::kLeftOut) continue;
            // The open column belongs to the run that ends here, so it has to be added before the
            // run is moved away.
            closeColumn();
            if (!run.empty()) series.runs.push_back(std::move(run));
            // A vector that was moved from has no stated content; clearing it makes sure that the
            // next run starts empty.
            run.clear();
            continue;
        }
        // With `tenths` the value is stored ten times as large, so 371.46 becomes 3715. Readers of
        // the points must divide by ten, as TakeRange does.
        const auto raw = static_cast<std::int32_t>(std::lround(*v * (tenths ? 10 : 1)));
        // A damaged flight's value stays out of the line, the medians and the bands. It does not
        // break the run either: the flights around it are joined past the hollow point.
        if (Damaged(*flights[i])) {
            series.hollow.push_back({axis.at[i], raw});
            continue;
        }
        if (!grouped) {
            run.push_back({axis.at[i], raw});
            continue;
        }
        const std::size_t pixel = axis.at[i] * static_cast<std::size_t>(kPlotWidth) / axis.span;
        // Turns the pixel back into a place near the middle of its column, so that flights in one
        // column share it. If the plot were 1000 wide with a span of 100000, place 12345 would
        // fall in pixel 123 and give 12350.
        const std::size_t at = (pixel * axis.span + axis.span / 2) / kPlotWidth;
        // Only one column is open at a time, which works because time order brings a column's
        // flights one after another. The test for an empty column keeps the starting columnAt from
        // being taken for a real place.
        if (!column.empty() && at != columnAt) closeColumn();
        columnAt = at;
        column.push_back(raw);
    }
    // The loop closes a column only when another begins or a gap comes, so the last column and run
    // are still open here.
    closeColumn();
    if (!run.empty()) series.runs.push_back(std::move(run));
    // A line without points is not added. AppendChartRow depends on this: it takes an empty
    // `series` to mean that the engine has no values.
    if (!series.runs.empty() || !series.hollow.empty()) chart.series.push_back(std::move(series));
}

// Makes the chart without its lines; AddSeriesAcross must then be given the same flights and axis,
// or the points will not fit the scale set here.
Chart ChartAcross(const std::vector<const FlightSummary*>& flights, const TimeAxis& axis,
                  EngineSide side, const std::string& title, const std::string& unit) {
    Chart chart;
    chart.title = title + SideTitle(side) +
                  (flights.size() > kFlightsDrawnOneByOne
                       ? " <small>(per pixel column: lowest, median and highest)</small>"
                       : "");
    chart.unit = unit;
    chart.side = side;
    // Across flights the horizontal scale counts minutes, so the axis span stands where the number
    // of samples goes.
    chart.sampleCount = axis.span;
    chart.acrossFlights = true;
    chart.startDay = axis.first / 1440;
    chart.startMinute = static_cast<int>(axis.first % 1440);
    return chart;
}

// A peak's value in the chart's unit.
PickAcross PeakIn(char unit, const std::function<const Peak&(const EngineStatistics&)>& peak) {
    // `peak` is captured by value because the function returned is called after this one has
    // ended. It returns a reference, so it must pick a Peak inside the statistics and not a
    // temporary.
    return
        [unit, peak](const FlightSummary& f, const EngineStatistics& e) -> std::optional<double> {
            const Peak& p = peak(e);
            if (!p.present) return std::nullopt;
            // Converts from the unit of the flight at hand, so flights recorded in C and in F can
            // share one line.
            return DegreesIn(p.raw, f.engineUnit, unit);
        };
}

// A cruise mean in the chart's unit (temperatures converted, pressures as they are).
PickAcross CruiseIn(char unit, bool temperature,
                    const std::function<const MeanValue&(const CruiseValues&)>& mean) {
    return [=](const FlightSummary& f, const EngineStatistics& e) -> std::optional<double> {
        const MeanValue& v = mean(e.cruise);
        if (!v.present) return std::nullopt;
        // Only temperatures depend on the unit; a pressure passes through as it was recorded.
        return temperature ? DegreesIn(v.value, f.engineUnit, unit) : v.value;
    };
}

// Each cylinder's peak CHT or EGT across the flights of one engine, on one scale.
Chart PeakChart(const std::vector<const FlightSummary*>& flights, const TimeAxis& axis,
                EngineSide side, bool cht, int cylinders, char unit) {
    Chart chart =
        ChartAcross(flights, axis, side,
                    std::string("Peak ") + (cht ? "CHT" : "EGT") + " by cylinder", Degrees(unit));
    for (int c = 0; c < cylinders; ++c) {
        const auto at = static_cast<std::size_t>(c);
        // The cylinder's number serves as both the line's name and its style, so a cylinder keeps
        // its look in the CHT and EGT charts. A cylinder without any values adds no line and the
        // others keep their numbers.
        AddSeriesAcross(chart, flights, axis, side, std::to_string(c + 1), c + 1,
                        PeakIn(unit, [cht, at](const EngineStatistics& e) -> const Peak& {
                            return (cht ? e.chtByCylinder : e.egtByCylinder)[at];
                        }));
    }
    // Limits may differ between flights, so the one drawn is the last flight's, converted from
    // that flight's unit. The marks in the tables use each flight's own limits, so a mark and this
    // line may disagree for older flights.
    if (cht && !flights.empty()) {
        const FlightSummary& last = *flights.back();
        const auto limit = static_cast<std::int32_t>(
            std::lround(DegreesIn(last.limits[kChi], last.engineUnit, unit)));
        chart.limits.push_back({kChi, "CHT limit " + std::to_string(limit), limit, true, true});
    }
    return chart;
}

// Each cylinder's mean CHT or EGT over the cruise, across the flights with one.
Chart CruiseCylinderChart(const std::vector<const FlightSummary*>& flights, const TimeAxis& axis,
                          EngineSide side, bool cht, int cylinders, char unit) {
    Chart chart =
        ChartAcross(flights, axis, side,
                    std::string("Cruise ") + (cht ? "CHT" : "EGT") + " by cylinder", Degrees(unit));
    for (int c = 0; c < cylinders; ++c) {
        const auto at = static_cast<std::size_t>(c);
        // Cruise values are means, so they are kept in tenths, where the peaks are drawn in whole
        // degrees.
        AddSeriesAcross(chart, flights, axis, side, std::to_string(c + 1), c + 1,
                        CruiseIn(unit, true,
                                 [cht, at](const CruiseValues& v) -> const MeanValue& {
                                     return (cht ? v.cht : v.egt)[at];
                                 }),
                        true, Missing::kLeftOut);
    }
    return chart;
}

Chart CruiseOilChart(const std::vector<const FlightSummary*>& flights, const TimeAxis& axis,
                     EngineSide side, bool pressure, char unit) {
    Chart chart = ChartAcross(flights, axis, side,
                              pressure ? "Cruise oil pressure" : "Cruise oil temperature",
                              pressure ? std::string("psi") : Degrees(unit));
    // Style 0 keeps this line apart from the cylinders, whose styles start at 1. `!pressure` tells
    // CruiseIn whether there is a temperature to convert.
    AddSeriesAcross(chart, flights, axis, side, pressure ? "oil pressure" : "oil", 0,
                    CruiseIn(unit, !pressure,
                             [pressure](const CruiseValues& v) -> const MeanValue& {
                                 return pressure ? v.oilPressure : v.oil;
                             }),
                    true, Missing::kLeftOut);
    return chart;
}

Chart OilChart(const std::vector<const FlightSummary*>& flights, const TimeAxis& axis,
               EngineSide side, char unit) {
    Chart chart = ChartAcross(flights, axis, side, "Oil temperature min and max", Degrees(unit));
    // The lowest and highest readings are two separate lines, in the styles that cylinders 1 and 2
    // have in other charts.
    AddSeriesAcross(
        chart, flights, axis, side, "min", 1,
        PeakIn(unit, [](const EngineStatistics& e) -> const Peak& { return e.oilLow; }));
    AddSeriesAcross(
        chart, flights, axis, side, "max", 2,
        PeakIn(unit, [](const EngineStatistics& e) -> const Peak& { return e.oilHigh; }));
    return chart;
}

void AppendFigure(std::string& out, const Chart& chart) {
    // The title is written as markup because ChartAcross may put a small tag in it, so text from a
    // data file must not go into a title unescaped.
    out += "<figure><figcaption>" + chart.title + "</figcaption>";
    AppendChartSvg(out, chart);
    out += "</figure>\n";
}

// Widens `low` and `high` to take in the chart's values and does not reset them, so calls for
// several charts add up to one range. Limit lines are not part of it.
void TakeRange(const Chart& chart, double& low, double& high) {
    for (const ChartSeries& series : chart.series) {
        auto take = [&](std::int32_t raw) {
            // Brings both kinds of series to plain units, so the range is not out by a factor of
            // ten.
            const double v = series.tenths ? raw / 10.0 : raw;
            low = std::min(low, v);
            high = std::max(high, v);
        };
        for (const ChartRun& run : series.runs) {
            for (const ChartPoint& p : run) take(p.raw);
        }
        // In a grouped series the runs hold only medians; without the bands the highest and lowest
        // flights would fall outside the range.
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
    // The row is dropped only when no engine has the quantity; with one engine's values the
    // other's empty chart is still drawn.
    if (!any) return;
    if (charts.size() > 1) {
        double low = std::numeric_limits<double>::max();
        // For a double, min() is the smallest positive number, so lowest() is needed for a start
        // below every value. Some chart has a series by now, so both starting values are replaced.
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

// Under the charts: the flights shown in a unit they were not recorded in, and those the
// cruise charts leave out.
void AppendHistoryChartNotes(std::string& out, const std::vector<const FlightSummary*>& flights,
                             char unit) {
    std::map<char, std::size_t> otherUnit;
    std::size_t withoutCruise = 0;
    for (const FlightSummary* f : flights) {
        // Counted by recorded unit, so the note has one sentence for each unit that was converted.
        if (f->engineUnit != unit) ++otherUnit[f->engineUnit];
        withoutCruise += f->stats.cruiseSamples == 0 ? 1 : 0;
    }
    std::string text;
    for (const auto& [other, n] : otherUnit) {
        text += Plural(n, "flight", "flights") + " recorded in " + Degrees(other) +
                (n == 1 ? " is" : " are") + " shown in " + Degrees(unit) + ", converted. ";
    }
    // The caller has returned for fewer than two flights, so equal numbers here mean that no
    // flight has a cruise and not that the list is empty.
    if (withoutCruise == flights.size()) {
        text += "No flight has a cruise: no cruise charts.";
    } else if (withoutCruise > 0) {
        text += Plural(withoutCruise, "flight", "flights") + " without a cruise " +
                (withoutCruise == 1 ? "is" : "are") + " left out of the cruise charts.";
    }
    if (!text.empty()) out += "<p class=\"chart-notes\"><small>" + text + "</small></p>\n";
}

// Each peak chart stands beside the same quantity's cruise chart. Every flight is charted in
// the history's unit, converted where it was recorded in another.
void AppendHistoryCharts(std::string& out, const std::vector<const FlightSummary*>& flights) {
    // A single flight shows no course over time, so the whole block is left out, its notes
    // included.
    if (flights.size() < 2) return;
    const char unit = HistoryEngineUnit(flights);
    const int cylinders = CylinderCount(flights);
    const TimeAxis axis = TimeAxisOf(flights);
    using Build = std::function<Chart(EngineSide)>;
    // One entry for each row of charts, called once for each engine side. The order here is the
    // order on the page, with the peak chart ahead of its cruise chart. The lambdas hold
    // references to this function's locals, so they must not be kept after it returns.
    const std::vector<Build> rows = {
        [&](EngineSide s) { return PeakChart(flights, axis, s, true, cylinders, unit); },
        [&](EngineSide s) { return CruiseCylinderChart(flights, axis, s, true, cylinders, unit); },
        [&](EngineSide s) { return PeakChart(flights, axis, s, false, cylinders, unit); },
        [&](EngineSide s) { return CruiseCylinderChart(flights, axis, s, false, cylinders, unit); },
        [&](EngineSide s) { return OilChart(flights, axis, s, unit); },
        [&](EngineSide s) { return CruiseOilChart(flights, axis, s, false, unit); },
        [&](EngineSide s) { return CruiseOilChart(flights, axis, s, true, unit); },
    };
    out += "<div class=\"charts history\">\n";
    // The order of the sides sets the order of the charts within a row.
    const std::vector<EngineSide> sides = SidesOf(flights);
    for (const Build& build : rows) {
        std::vector<Chart> row;
        row.reserve(sides.size());
        for (EngineSide side : sides) row.push_back(build(side));
        AppendChartRow(out, std::move(row));
    }
    out += "</div>\n";
    AppendHistoryChartNotes(out, flights, unit);
}

std::string OilPressureText(const EngineStatistics& e) {
    return e.oilPressureLow.present ? ShownValue(e.oilPressureLow.raw, false) : kNoValue;
}

std::string FlightLink(const FlightSummary& f) {
    // Only a charted flight gets a link; the page says of the others that they have no charts, so
    // a link would have nothing to lead to.
    if (!f.charted) return std::to_string(f.number);
    return "<a href=\"#" + f.anchor + "\">" + std::to_string(f.number) + "</a>";
}

// Writes one row for each engine, so a twin's flight takes two rows that repeat the date, number,
// file and notes count.
void AppendHistoryRow(std::string& out, const FlightSummary& f, const std::string& fileName,
                      int cylinders, bool twin, bool unverified) {
    // A flight that was not judged passes no limits, so there is nothing to mark its peaks
    // against.
    const Judgement judgement{f.judged ? &f.limits : nullptr, f.engineUnit, unverified};
    // The table keeps the flight's recorded unit, so a value here may differ in unit from the same
    // flight's point in the charts.
    const std::string deg = Degrees(f.engineUnit);
    for (const EngineStatistics& e : f.stats.engines) {
        out += "<tr><td>" + DateText(f.month, f.day, f.year) + " " + HourMinuteText(f.start) +
               "</td><td>" + FlightLink(f) + "</td><td class=\"l\">" + Escape(fileName) + "</td>";
        if (twin) out += std::string("<td class=\"l\">") + SideName(e.side) + "</td>";
        out +=
            "<td>" + DurationText(f.durationHours) + (f.CutShort() ? ", cut short" : "") + "</td>";
        // The count is that of the whole history, so an engine with fewer cylinders still fills
        // every column and the rows stay in line with the header.
        for (int c = 0; c < cylinders; ++c) {
            out += Cell(MarkedPeak(e.chtByCylinder[static_cast<std::size_t>(c)], {.unit = deg},
                                   kChi, judgement));
        }
        for (int c = 0; c < cylinders; ++c) {
            // EGT is written without a mark: the limits are on the spread between cylinders, not
            // on a single EGT.
            out += Cell(PeakValueText(e.egtByCylinder[static_cast<std::size_t>(c)], {.unit = deg}));
        }
        out += Cell(MarkedPeak(e.spreadHigh, {.unit = deg}, kDif, judgement));
        out += Cell(MarkedPeak(e.oilLow, {.unit = deg}, kOlo, judgement) + "&#8211;" +
                    MarkedPeak(e.oilHigh, {.unit = deg}, kOhi, judgement));
        out += "<td>" + OilPressureText(e) + "</td><td>" +
               (e.fuelUsed.present ? Fixed(e.fuelUsed.value, 1) : std::string(kNoValue)) +
               "</td><td class=\"l wrap\">";
        std::string beyond;
        // Says why there are no times; a blank cell means that the flight was judged and stayed
        // within the limits.
        if (!f.judged) beyond = "not judged: damaged data";
        // `f.judged` is part of the loop's condition, so a flight that was not judged keeps the
        // text set above and gets no limits after it.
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
    // Columns are counted over all flights, even those that are not listed, so a cylinder or
    // engine seen only in an earlier flight still has its place.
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
        // Whether the limits are verified belongs to the data file, so it is looked up for each
        // flight.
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
            // The note's text is escaped but FlightLink's result is not, since it may be a link
            // that has to remain markup.
            items += "<li>" + FlightLink(*f) + " <small>" +
                     Escape(files[f->fileIndex].info.fileName) + " " +
                     DateText(f->month, f->day, f->year) + "</small>: " + Escape(note.text) +
                     "</li>";
        }
    }
    // The items are gathered first so that the heading is not written over an empty list.
    if (items.empty()) return;
    out += "<h3>Notes</h3>\n<ul class=\"notes\">" + items + "</ul>\n";
}

// The peak a limit is judged on, of an engine (the aircraft's voltage from the flight's).
const Peak& PeakFor(AlarmLimit limit, const EngineStatistics& e, const FlightStatistics& stats) {
    // Returns a reference into `e` or `stats`, so it must not outlive them. The pairing has to
    // match the samples counted for each limit, or the table would show a peak that has nothing to
    // do with the minutes beside it.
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
        // This serves kOlo and any value not named above, so a new limit needs its own case or it
        // will show the lowest oil temperature.
        default:
            return e.oilLow;
    }
}

// One limit crossed by one engine in one flight. The pointers lead into the aircraft's flights and
// own nothing.
struct Exceedance {
    const FlightSummary* flight;
    const EngineStatistics* engine;
    AlarmLimit limit;
    double minutes;
};

// A flight can give several entries, one for each engine and limit with samples beyond it; flights
// that were not judged give none.
std::vector<Exceedance> ExceedancesOf(const AircraftHistory& aircraft) {
    std::vector<Exceedance> list;
    for (const FlightSummary* f : aircraft.flights) {
        if (!f->judged) continue;
        for (const EngineStatistics& e : f->stats.engines) {
            for (int a = 0; a < kAlarmLimitCount; ++a) {
                const bool volts = a == kVhi || a == kVlo;
                // Voltage belongs to the aircraft, so it is taken with the first engine only; a
                // twin would otherwise list the same time twice.
                if (volts && &e != &f->stats.engines.front()) continue;
                const std::size_t n = volts ? f->stats.samplesBeyond[static_cast<std::size_t>(a)]
                                            : e.samplesBeyond[static_cast<std::size_t>(a)];
                if (n == 0) continue;
                list.push_back({f, &e, static_cast<AlarmLimit>(a), MinutesOf(n, f->sampleCount)});
            }
        }
    }
    // The sort is stable, so equal times stay in the order they were gathered: by flight, then
    // engine, then limit.
    std::stable_sort(list.begin(), list.end(), [](const Exceedance& a, const Exceedance& b) {
        return a.minutes > b.minutes;
    });
    return list;
}

// Keeps the table short on a long history. The longest come first, so those cut are the shortest
// times.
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
        // Voltage is the one quantity in this table shown in tenths.
        const PeakStyle style{
            .unit = LimitUnit(x.limit, f.engineUnit), .tenths = volts, .withUnit = true};
        out += "<tr><td>" + FlightLink(f) + "</td><td>" + DateText(f.month, f.day, f.year) + " " +
               HourMinuteText(f.start) + "</td>";
        // The cell is still written for a voltage, though empty, so the columns after it do not
        // shift.
        if (twin)
            out +=
                std::string("<td class=\"l\">") + (volts ? "" : SideName(x.engine->side)) + "</td>";
        // The limit shown is the one in force in that flight, in its recorded unit, so rows for
        // the same limit can show different values.
        out += std::string("<td class=\"l\">") + name.title + " " +
               LimitValue(f.limits, x.limit, f.engineUnit) + "</td>" +
               Cell(MarkedPeak(PeakFor(x.limit, *x.engine, f.stats), style, x.limit, judgement)) +
               "<td>" + Fixed(x.minutes, 1) + "</td></tr>\n";
    }
    out += "</tbody></table></div>\n";
    // The list was cut by the loop above; of 53 exceedances 50 are shown and this says 3 more.
    if (list.size() > kExceedancesListed) {
        out +=
            "<p><small>" +
            Plural(list.size() - kExceedancesListed, "more exceedance is", "more exceedances are") +
            " in the table of every flight below.</small></p>\n";
    }
}

// The sums behind one line of the aircraft list, kept apart from Totals because the list needs no
// fuel, copies or minutes.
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
    // Without flights there is no first or last to read; front() and back() on an empty vector
    // would be undefined.
    if (aircraft.flights.empty()) return kNoValue;
    // The first and last entries are the earliest and latest only because the flights are in time
    // order; no dates are compared here.
    const FlightSummary& first = *aircraft.flights.front();
    const FlightSummary& last = *aircraft.flights.back();
    return DateText(first.month, first.day, first.year) + " &#8211; " +
           DateText(last.month, last.day, last.year);
}

// The index is the aircraft's place in the list. AppendAircraftList links to it and
// AppendAircraftHistory puts it on the div, so both must be given the same numbering.
std::string AircraftAnchor(std::size_t index) {
    return "aircraft" + std::to_string(index);
}

// The rule for a flight standing out in cruise, and how many do (their notes are the
// flights' own, listed with the others).
void AppendStandOutCount(std::string& out, std::size_t standing, char unit) {
    // `standing` was counted before the page is written; nothing here looks at the flights again.
    // It has to be counted by the same rules as the text states.
    out += "<p class=\"rules\">" + Escape(CruiseStandOutRulesText(unit)) + "</p>\n<p>" +
           (standing == 0 ? std::string("No flight stands out so.")
                          : Plural(standing, "flight stands", "flights stand") +
                                " out so; each has a note.") +
           "</p>\n";
}

// The drifts of the cruise values, with the rule that found them, and the flights standing
// out; nothing before any cruise.
void AppendCruiseTrends(std::string& out, const AircraftHistory& aircraft) {
    const std::vector<const FlightSummary*>& flights = aircraft.flights;
    const bool anyCruise = std::any_of(flights.begin(), flights.end(), [](const FlightSummary* f) {
        return f->stats.cruiseSamples > 0;
    });
    // Leaves out the rules too, since both the trends and the stand-outs are about cruise values.
    if (!anyCruise) return;
    // CruiseTrends picks its unit by the same call on the same flights, so the threshold in the
    // rules and the numbers in the notes share a unit.
    const char unit = HistoryEngineUnit(flights);
    out += "<h3>Cruise trends</h3>\n<p class=\"rules\">" + Escape(CruiseTrendRulesText(unit)) +
           "</p>\n";
    // A history with a cruise but too few flights also gives an empty list, and the page then says
    // that nothing drifts.
    const std::vector<CruiseTrend> trends = CruiseTrends(flights);
    if (trends.empty()) {
        out += "<p>No cruise value drifts beyond that.</p>\n";
    } else {
        out += "<ul class=\"trends\">\n";
        for (const CruiseTrend& t : trends) out += "<li>" + Escape(t.text) + "</li>\n";
        out += "</ul>\n";
    }
    AppendStandOutCount(out, aircraft.standingOut, unit);
}

// Warnings that belong at the top of the aircraft: a file named by itself, limits unverified.
void AppendAircraftWarnings(std::string& out, const AircraftHistory& aircraft,
                            const std::vector<DataFileReport>& files) {
    // The reason doubles as the flag: a text here means that the aircraft's name was taken from
    // its data file, and AppendAircraftList tests it the same way.
    if (!aircraft.unnamedBecause.empty()) {
        out += "<p class=\"warning\">This aircraft is named by its data file: " +
               Escape(aircraft.unnamedBecause) + ".</p>\n";
    }
    // Each file with unverified limits gets its own warning, as one aircraft may have files of
    // both kinds.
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
    // `a` becomes the link's target, so the histories must be written with the same places in this
    // vector.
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
    // Adds up the files of each aircraft, so the number told is that of the files belonging to an
    // aircraft in the list.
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
    // The outer div is still open on return, as only the section is closed below. What is appended
    // next falls inside this aircraft's div until the caller closes it.
    out += "<div class=\"aircraft\" id=\"" + AircraftAnchor(index) +
           "\"><section class=\"history\"><h1>" + Escape(aircraft.name) + "</h1>\n";
    AppendAircraftWarnings(out, aircraft, files);
    out += "<p>" + Plural(flights.size(), "flight", "flights") + " from " +
           Plural(aircraft.files.size(), "data file", "data files") +
           ", in time order. Peaks are the highest reading of each cylinder in the flight; marked "
           "values went beyond the monitor's alarm limits.</p>\n";
    AppendCopiesLeftOut(out, aircraft, files);
    AppendLeftOut(out, aircraft, options);
    // Whether there is an engine column depends on the sides seen in all of the aircraft's
    // flights, not only in those with an exceedance.
    AppendExceedances(out, aircraft, files, SidesOf(flights).size() > 1);
    AppendTotals(out, aircraft, files);
    AppendHistoryCharts(out, flights);
    AppendCruiseTrends(out, aircraft);
    // `unlisted` must equal the number of flights whose `listed` is false, since the notes and the
    // table skip by that flag. With 500 flights and 100 unlisted the text speaks of the 400 most
    // recent. It has to stand between the charts and the notes for its "above" and "below" to
    // hold.
    if (aircraft.unlisted > 0) {
        out += "<p class=\"left-out\">The notes and tables below show the " +
               std::to_string(flights.size() - aircraft.unlisted) + " most recent of the " +
               std::to_string(flights.size()) + " flights; the " +
               Plural(aircraft.unlisted, "earlier one is", "earlier ones are") +
               " in the charts above, the totals and the table file (<code>tarvex-report --table "
               "FILE</code>).</p>\n";
    }
    AppendAllNotes(out, flights, files);
    // An aircraft without flights gets no heading and no empty table; the parts before this one
    // cope with an empty list themselves.
    if (!flights.empty()) {
        out += "<h3>Every flight</h3>\n";
        AppendHistoryTable(out, flights, files);
    }
    out += "</section>\n";
}

}  // namespace tarvex::report

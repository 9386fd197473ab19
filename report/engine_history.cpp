/*
 * Builds the page section that follows the engine across all flights of all data files. The
 * counted flights are first gathered as pointers into the files' own data and sorted by start
 * time, and the charts, notes and table all walk that one list, while the repeats, left-out and
 * totals parts walk the files directly. Each part appends HTML to the same output string, so the
 * order of calls is the order on the page. Parts with nothing to tell mostly append nothing. The
 * files must stay unchanged while the list is in use.
 */
#include "report/engine_history.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "decoding/csv_line.h"
#include "report/number_text.h"
#include "report/page_text.h"
#include "report/svg_chart.h"

namespace tarvex::report {

namespace {

// Tuples compare from the left, so the year decides first and the second last. Keep the fields in
// this order, or the flights sort wrongly.
auto StartKey(const FlightSummary& f) {
    return std::make_tuple(f.year, f.month, f.day, f.start.hour, f.start.minute, f.start.second);
}

// Gives the highest cylinder number with a CHT or EGT reading, not how many have one: readings on
// cylinders 1 and 4 only give 4. Columns and series therefore keep their cylinder numbers, and
// those without readings stay empty.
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

// Each side that occurs in some flight is listed once, in the order of the EngineSide values,
// whatever order the flights bring them in. The charts follow this order, and more than one side
// is what makes the table show an engine column.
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

// The result points into the flight's own statistics and is null when the flight has no engine on
// that side, so callers must test it.
const EngineStatistics* EngineOf(const FlightSummary& f, EngineSide side) {
    for (const EngineStatistics& e : f.stats.engines) {
        if (e.side == side) return &e;
    }
    return nullptr;
}

// The fuel a flight burned: the engines' fuel-used readings added up.
double FuelUsed(const FlightSummary& f, bool& any) {
    // The flag any is set but never cleared here, so a caller can pass the same one for many
    // flights and learn whether some engine had a reading. That tells a true sum of 0 from no
    // readings at all.
    double fuel = 0;
    for (const EngineStatistics& e : f.stats.engines) {
        if (!e.fuelUsed.present) continue;
        fuel += e.fuelUsed.value;
        any = true;
    }
    return fuel;
}

// Running sums for one row of the totals table. The same flight may be taken into several of
// these, since Take changes only the sums.
struct Totals {
    std::size_t flights = 0, repeats = 0, flightsBeyond = 0, withNotes = 0;
    double hours = 0, fuel = 0;
    bool anyFuel = false;
    std::array<double, kAlarmLimitCount> minutesBeyond{};

    void Take(const FlightSummary& f) {
        // The order of these tests matters: a flight without samples is not counted anywhere, not
        // even as a repeat, and a repeat adds to its own count alone, so its hours and fuel are
        // not summed twice.
        if (!f.HasSamples()) return;
        if (!f.Counted()) {
            ++repeats;
            return;
        }
        ++flights;
        hours += f.durationHours;
        fuel += FuelUsed(f, anyFuel);
        flightsBeyond += f.AnyBeyond() ? 1 : 0;
        withNotes += f.notes.empty() ? 0 : 1;
        // A flight that was not judged still adds its hours, fuel and notes, but no minutes beyond
        // limits.
        if (!f.judged) return;
        for (int a = 0; a < kAlarmLimitCount; ++a) {
            minutesBeyond[static_cast<std::size_t>(a)] +=
                MinutesOf(f.stats.samplesBeyond[static_cast<std::size_t>(a)], f.sampleCount);
        }
    }
};

void AppendTotalsRow(std::string& out, const std::string& name, const Totals& t,
                     const std::string& fuelUnit) {
    // The name goes into the HTML as it is, because the row for all files passes markup. Callers
    // must escape a file name before passing it.
    out += "<tr><td class=\"l\">" + name + "</td><td>" + std::to_string(t.flights) + "</td><td>" +
           std::to_string(t.repeats) + "</td><td>" + DurationText(t.hours) + "</td><td>" +
           (t.anyFuel ? Fixed(t.fuel, 1) + "&#8239;" + Escape(fuelUnit) : kNoValue) + "</td><td>" +
           std::to_string(t.flightsBeyond) + "</td><td>" + std::to_string(t.withNotes) +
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

// Maps the unit of a flow per hour to the unit of an amount, so GPH gives gal. With no files GPH
// is assumed, and an unknown flow unit gives an empty text, which leaves the amount without a
// unit.
std::string FuelUsedUnitOf(const std::vector<DataFileReport>& files) {
    const std::string flow = files.empty() ? "GPH" : files.front().info.fuelUnit;
    if (flow == "GPH") return "gal";
    if (flow == "LPH") return "l";
    if (flow == "PPH") return "lb";
    if (flow == "KPH") return "kg";
    return "";
}

void AppendTotals(std::string& out, const std::vector<DataFileReport>& files) {
    const std::string fuelUnit = FuelUsedUnitOf(files);
    out +=
        "<h3>Totals</h3><div class=\"scroll\"><table class=\"totals\"><thead><tr>"
        "<th class=\"l\">Data file</th><th>Flights</th><th>Repeats</th><th>Engine time</th>"
        "<th>Fuel used</th><th>Flights beyond limits</th><th>Flights with notes</th>"
        "<th class=\"l\">Time beyond limits</th></tr></thead><tbody>\n";
    // Filled alongside each file's own totals in one pass over the flights.
    Totals all;
    for (const DataFileReport& file : files) {
        Totals t;
        for (const FlightSummary& f : file.flights) {
            t.Take(f);
            all.Take(f);
        }
        AppendTotalsRow(out, Escape(file.info.fileName), t, fuelUnit);
    }
    // With a single file this row would only repeat the one above it.
    if (files.size() > 1) AppendTotalsRow(out, "<b>All files</b>", all, fuelUnit);
    out += "</tbody></table></div>\n";
}

// The repeats, one line per data file and the file each was first read from.
void AppendRepeats(std::string& out, const std::vector<DataFileReport>& files) {
    std::string items;
    std::size_t n = 0;
    for (const DataFileReport& file : files) {
        // Groups this file's repeats by the index of the file that held the first copy. The map
        // keeps the keys sorted, so the lines come out in file order, and a negative index marks a
        // flight that is no repeat.
        std::map<int, std::vector<int>> byFirstFile;
        for (const FlightSummary& f : file.flights) {
            if (f.HasSamples() && f.firstCopyFile >= 0)
                byFirstFile[f.firstCopyFile].push_back(f.number);
        }
        for (const auto& [first, numbers] : byFirstFile) {
            std::string list;
            // At most 12 numbers are listed and the rest are only counted: 15 repeats show 12
            // numbers and then "and 3 more".
            for (std::size_t i = 0; i < numbers.size() && i < 12; ++i) {
                list += (i > 0 ? ", " : "") + std::to_string(numbers[i]);
            }
            if (numbers.size() > 12)
                list += " and " + std::to_string(numbers.size() - 12) + " more";
            items += "<li>" + Escape(file.info.fileName) + ": " +
                     Plural(numbers.size(), "flight", "flights") + " (" + list +
                     ") already read from " +
                     Escape(files[static_cast<std::size_t>(first)].info.fileName) +
                     " (same number, date, time and bytes): counted once.</li>";
            n += numbers.size();
        }
    }
    // The list is built before the sentence above it, because that sentence needs the total n.
    if (n == 0) return;
    out += "<p>" + Plural(n, "flight was", "flights were") +
           " downloaded more than once:</p><ul class=\"repeats\">" + items + "</ul>\n";
}

void AppendLeftOut(std::string& out, const std::vector<DataFileReport>& files,
                   const PageOptions& options) {
    std::size_t leftOut = 0;
    for (const DataFileReport& file : files) {
        // Repeats are not counted here, since they have no row in the flight table that the
        // message points to.
        for (const FlightSummary& f : file.flights) leftOut += f.Counted() && !f.charted ? 1 : 0;
    }
    if (leftOut == 0) return;
    out +=
        "<p class=\"left-out\">Charts of single flights are drawn for the flights with an "
        "exceedance, a note on a probe or damaged data, and for the last " +
        std::to_string(options.lastCharted) + " flights of each data file. " +
        Plural(leftOut, "flight has", "flights have") +
        " no charts on this page; they are in the tables. Run <code>tarvex-report "
        "--all-charts</code> to chart every flight.</p>\n";
}

// Flights are told apart on the axis by number; the table beside gives their dates.
std::string FlightLabel(const FlightSummary& f) {
    return "no. " + std::to_string(f.number);
}

const char* SideTitle(EngineSide side) {
    return side == EngineSide::kLeft    ? ", left engine"
           : side == EngineSide::kRight ? ", right engine"
                                        : "";
}

// One line across the flights: the peak `pick` takes from the engine of each, a gap where a
// flight has none.
template <typename Pick>
void AddSeriesAcross(Chart& chart, const std::vector<const FlightSummary*>& flights,
                     EngineSide side, std::string name, int style, Pick pick) {
    // Flights with a reading next to each other share a run, and a flight without one closes it.
    // With readings in flights 0, 1 and 3 the series gets two runs, 0 to 1 and 3 alone, so no line
    // is drawn across flight 2.
    ChartSeries series;
    series.name = std::move(name);
    // Not always a cylinder: the oil chart passes 1 and 2 here just to tell its two lines apart.
    series.cylinder = style;
    ChartRun run;
    for (std::size_t i = 0; i < flights.size(); ++i) {
        const EngineStatistics* e = EngineOf(*flights[i], side);
        // Takes the address of what pick returns, so pick must return a reference to a Peak held
        // in the statistics. That is why the lambdas below spell out their return type: without it
        // they would return a copy, and this line would not compile.
        const Peak* p = e == nullptr ? nullptr : &pick(*e);
        if (p == nullptr || !p->present) {
            if (!run.empty()) series.runs.push_back(std::move(run));
            // A container that was moved from has no promised content, so it is emptied before it
            // is used for the next run.
            run.clear();
            continue;
        }
        // The position is the flight's index in the list, the same index its label has in
        // flightLabels. Gaps in time between flights do not show.
        run.push_back({i, p->raw});
    }
    if (!run.empty()) series.runs.push_back(std::move(run));
    // A series without a reading is dropped, which lets AppendFigure see an empty chart and leave
    // it out.
    if (!series.runs.empty()) chart.series.push_back(std::move(series));
}

// Sets up an empty chart in which each flight stands where a sample would: the sample count is the
// number of flights, and there is one label for each, in the same order as the list.
Chart ChartAcross(const std::vector<const FlightSummary*>& flights, EngineSide side,
                  const std::string& title, char unit) {
    Chart chart;
    chart.title = title + " (flights in time order)" + SideTitle(side);
    chart.unit = std::string("\u00B0") + unit;
    chart.side = side;
    chart.sampleCount = flights.size();
    for (const FlightSummary* f : flights) chart.flightLabels.push_back(FlightLabel(*f));
    return chart;
}

// Each cylinder's peak CHT or EGT across the flights of one engine, on one scale.
Chart PeakChart(const std::vector<const FlightSummary*>& flights, EngineSide side, bool cht,
                int cylinders, char unit) {
    Chart chart =
        ChartAcross(flights, side,
                    std::string("Peak ") + (cht ? "CHT" : "EGT") + " per flight by cylinder", unit);
    for (int c = 0; c < cylinders; ++c) {
        const auto at = static_cast<std::size_t>(c);
        AddSeriesAcross(chart, flights, side, std::to_string(c + 1), c + 1,
                        [cht, at](const EngineStatistics& e) -> const Peak& {
                            return (cht ? e.chtByCylinder : e.egtByCylinder)[at];
                        });
    }
    // Only the CHT chart gets a limit line. The limit can differ between flights, and the one
    // drawn is that of the last in the list, which is the latest flight as the list is in time
    // order. The test for an empty list must stay, since back() needs an element.
    if (cht && !flights.empty()) {
        const std::int32_t limit = flights.back()->limits[kChi];
        chart.limits.push_back({kChi, "CHT limit " + std::to_string(limit), limit, true, true});
    }
    return chart;
}

Chart OilChart(const std::vector<const FlightSummary*>& flights, EngineSide side, char unit) {
    Chart chart = ChartAcross(flights, side, "Oil temperature min and max per flight", unit);
    AddSeriesAcross(chart, flights, side, "min", 1,
                    [](const EngineStatistics& e) -> const Peak& { return e.oilLow; });
    AddSeriesAcross(chart, flights, side, "max", 2,
                    [](const EngineStatistics& e) -> const Peak& { return e.oilHigh; });
    return chart;
}

void AppendFigure(std::string& out, const Chart& chart) {
    // Without this an engine lacking, say, oil readings would get a caption over an empty chart.
    if (chart.series.empty()) return;
    out += "<figure><figcaption>" + chart.title + "</figcaption>";
    AppendChartSvg(out, chart);
    out += "</figure>\n";
}

// The charts take the flights in the unit of the first; flights in another unit are left out
// of them (and said to be).
void AppendHistoryCharts(std::string& out, const std::vector<const FlightSummary*>& all) {
    // A line across flights needs at least two of them. This test also makes the call to front()
    // below valid.
    if (all.size() < 2) return;
    const char unit = all.front()->engineUnit;
    // Raw readings in different units cannot share one scale, so the list is narrowed before the
    // cylinders and sides are found. The order is kept, so the charts remain in time order.
    std::vector<const FlightSummary*> flights;
    for (const FlightSummary* f : all) {
        if (f->engineUnit == unit) flights.push_back(f);
    }
    const int cylinders = CylinderCount(flights);
    out += "<div class=\"charts history\">\n";
    for (EngineSide side : SidesOf(flights)) {
        AppendFigure(out, PeakChart(flights, side, true, cylinders, unit));
        AppendFigure(out, PeakChart(flights, side, false, cylinders, unit));
        AppendFigure(out, OilChart(flights, side, unit));
    }
    out += "</div>\n";
    // The two lists differ in size exactly when some flight was dropped for its unit, and the
    // difference is the number to report.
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
    // A flight without charts gets its bare number, as there are no charts for a link to lead to.
    if (!f.charted) return std::to_string(f.number);
    return "<a href=\"#" + FlightAnchor(f.fileIndex, f.index) + "\">" + std::to_string(f.number) +
           "</a>";
}

// Writes one row for each engine of the flight, so a twin's flight takes two rows that repeat its
// date, number and engine time. The values of cylinders and twin must be the ones the header was
// made with, or the cells no longer stand under their headings.
void AppendHistoryRow(std::string& out, const FlightSummary& f, const std::string& fileName,
                      int cylinders, bool twin, bool unverified) {
    // A flight that was not judged passes null instead of its limits. The pointer leads into the
    // flight itself, so the judgement must not outlive it.
    const Judgement judgement{f.judged ? &f.limits : nullptr, f.engineUnit, unverified};
    const std::string deg = Degrees(f.engineUnit);
    for (const EngineStatistics& e : f.stats.engines) {
        out += "<tr><td>" + DateText(f.month, f.day, f.year) + " " + HourMinuteText(f.start) +
               "</td><td>" + FlightLink(f) + "</td><td class=\"l\">" + Escape(fileName) + "</td>";
        if (twin) out += std::string("<td class=\"l\">") + SideName(e.side) + "</td>";
        out += "<td>" + DurationText(f.durationHours) + "</td>";
        for (int c = 0; c < cylinders; ++c) {
            out += Cell(PeakText(e.chtByCylinder[static_cast<std::size_t>(c)], deg, false, false,
                                 false, kChi, judgement));
        }
        for (int c = 0; c < cylinders; ++c) {
            // EGT peaks pass -1 where the other cells name a limit, because no alarm limit is tied
            // to a single cylinder's EGT.
            out += Cell(PeakText(e.egtByCylinder[static_cast<std::size_t>(c)], deg, false, false,
                                 false, -1, judgement));
        }
        out += Cell(PeakText(e.spreadHigh, deg, false, false, false, kDif, judgement));
        out += Cell(PeakText(e.oilLow, deg, false, false, false, kOlo, judgement) + "&#8211;" +
                    PeakText(e.oilHigh, deg, false, false, false, kOhi, judgement));
        out += "<td>" + OilPressureText(e) + "</td><td>" +
               (e.fuelUsed.present ? Fixed(e.fuelUsed.value, 1) : std::string(kNoValue)) +
               "</td><td class=\"l wrap\">";
        std::string beyond;
        if (!f.judged) beyond = "not judged: damaged data";
        // The condition on f.judged skips the whole loop for a flight that was not judged, so its
        // cell holds the message above and nothing else.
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
        // The count is that of the whole flight, so both rows of a twin show the same number. With
        // no notes the cell stays blank instead of showing 0.
        out += beyond + "</td><td>" + (f.notes.empty() ? "" : std::to_string(f.notes.size())) +
               "</td></tr>\n";
    }
}

void AppendHistoryTable(std::string& out, const std::vector<const FlightSummary*>& flights,
                        const std::vector<DataFileReport>& files) {
    // Counted over all flights here, including those the charts dropped for their unit, so the
    // table can have more cylinders than the charts.
    const int cylinders = CylinderCount(flights);
    // True as soon as the flights together show more than one side. Every row then gets the engine
    // cell, even one from a flight with a single engine.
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
        // A flight's fileIndex must be its file's place in this same vector, so the files may not
        // be reordered or filtered between reading and this call.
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
        for (const FlightNote& note : f->notes) {
            items += "<li>" + FlightLink(*f) + " <small>" +
                     Escape(files[f->fileIndex].info.fileName) + " " +
                     DateText(f->month, f->day, f->year) + "</small>: " + Escape(note.text) +
                     "</li>";
        }
    }
    // The items are gathered first so that the heading is left out when no flight has a note.
    if (items.empty()) return;
    out += "<h3>Notes</h3>\n<ul class=\"notes\">" + items + "</ul>\n";
}

}  // namespace

// The pointers lead into the given files, so they hold only while those vectors live and are not
// resized. Repeats are skipped, which keeps a flight downloaded twice from appearing twice in the
// charts and the table.
std::vector<const FlightSummary*> FlightsInTimeOrder(const std::vector<DataFileReport>& files) {
    std::vector<const FlightSummary*> flights;
    for (const DataFileReport& file : files) {
        for (const FlightSummary& f : file.flights) {
            if (f.Counted()) flights.push_back(&f);
        }
    }
    // The stable sort keeps flights with the same start in the order of their files, so the page
    // comes out the same on every run.
    std::stable_sort(
        flights.begin(), flights.end(),
        [](const FlightSummary* a, const FlightSummary* b) { return StartKey(*a) < StartKey(*b); });
    return flights;
}

// The list is made once and shared by the charts, notes and table, so all of them show the same
// flights in the same order. The text is added to what out already holds. With no counted flights
// the section still appears with its heading and totals, but without the flight table.
void AppendEngineHistory(std::string& out, const std::vector<DataFileReport>& files,
                         const PageOptions& options) {
    const std::vector<const FlightSummary*> flights = FlightsInTimeOrder(files);
    out += "<section class=\"history\" id=\"history\"><h1>Engine history</h1>\n<p>" +
           Plural(flights.size(), "flight", "flights") + " from " +
           Plural(files.size(), "data file", "data files") +
           ", in time order. Peaks are the highest reading of each cylinder in the flight; marked "
           "values went beyond the monitor's alarm limits.</p>\n";
    AppendRepeats(out, files);
    AppendLeftOut(out, files, options);
    AppendTotals(out, files);
    AppendHistoryCharts(out, flights);
    AppendAllNotes(out, flights, files);
    if (!flights.empty()) {
        out += "<h3>Every flight</h3>\n";
        AppendHistoryTable(out, flights, files);
    }
    out += "</section>\n";
}

}  // namespace tarvex::report

/*
 * Builds the HTML report page from decoded flights, one data file after another. For each file the
 * calls run StartFile, TakeFlight per flight, FinishFile; TakeFlight returns the flight's chart
 * section for the caller to keep, while the summary stays in files_ for the tables. PageStart and
 * FileStart come after the last file, since the title, the engine history and the tables read the
 * collected summaries. Prepare does the work that needs just the flight and its file's header;
 * TakeFlight adds what depends on earlier flights: the limits' unit, repeats and leader notes.
 */
#include "report/report_page.h"

#include <array>
#include <string_view>

#include "decoding/csv_line.h"
#include "report/engine_history.h"
#include "report/number_text.h"
#include "report/page_text.h"
#include "report/svg_chart.h"

namespace tarvex::report {

namespace {

// The class names must match those written by the functions below and by PeakText, so a rename has
// to be made on both sides. A closing parenthesis followed by a double quote would end the raw
// string.
constexpr std::string_view kStyle = R"(
:root{color-scheme:light}
*{box-sizing:border-box}
body{font:14px/1.4 system-ui,"Segoe UI",Roboto,"DejaVu Sans",Arial,sans-serif;color:#1d1d1d;margin:0;background:#fff}
main{max-width:1600px;margin:0 auto;padding:14px 20px 40px}
h1{font-size:22px;margin:4px 0 8px}
h2{font-size:17px;margin:26px 0 8px;padding-bottom:3px;border-bottom:2px solid #1f5fa8}
h3{font-size:15px;margin:18px 0 6px}
table{border-collapse:collapse;font-size:13px}
th,td{padding:3px 6px;text-align:right;border-bottom:1px solid #ddd;white-space:nowrap;vertical-align:top}
th{background:#eef2f7;font-weight:600;white-space:normal}
thead{display:table-header-group}
tr{break-inside:avoid}
.l{text-align:left}
td.wrap{white-space:normal;min-width:9em}
.scroll{overflow-x:auto;max-width:100%}
.item{white-space:nowrap}
.facts td,.facts th{text-align:left;border:none;padding:1px 12px 1px 0;background:none;white-space:normal}
.limits td{text-align:center}
td.marked{background:#fde2e2}
.over{color:#a30000;font-weight:700}
.unverified{font-style:italic}
span.unverified{border-bottom:1px dashed #a30000}
td.over{background:#fde2e2}
.mark{font-size:11px}
small{color:#666}
.none{color:#2e7d32}
.damage li,.notes li{margin:2px 0}
.damage{color:#7a2e00}
.warning{color:#7a2e00;font-weight:600}
.notes{color:#4a3b00}
.left-out{background:#f4f4f4;padding:6px 10px;border-left:4px solid #1f5fa8}
.beyond-list{color:#a30000;margin:2px 0 8px}
.charts{display:grid;grid-template-columns:repeat(2,minmax(0,1fr));gap:10px 20px}
@media (max-width:700px){.charts{grid-template-columns:minmax(0,1fr)}main{padding:10px 8px 30px}}
figure{margin:0;break-inside:avoid;min-width:0}
figcaption{font-weight:600;font-size:13px;margin:2px 0 0}
svg.chart{width:100%;height:auto;display:block}
.grid{stroke:#e6e6e6;stroke-width:1}
.frame{fill:none;stroke:#9a9a9a;stroke-width:1}
.tick,.legend{font-size:12px;fill:#444}
.unit{font-size:12px;fill:#222;font-weight:600}
text.unverified{font-size:11.5px;fill:#a30000}
.direct{font-size:11px;font-weight:700}
.key{stroke-width:2}
.empty{font-size:12px;fill:#888}
.series{fill:none;stroke-width:1.5;stroke-linejoin:round;stroke-linecap:round}
.history .series{stroke-width:1.3}
.limit{stroke:#c62828;stroke-width:1.2;stroke-dasharray:6 3}
.limit-label{font-size:11.5px;fill:#c62828}
.beyond{fill:#e53935;fill-opacity:.2}
.mark-event line{stroke:#1d1d1d;stroke-width:1.2}
.mark-event text{font-size:10px;fill:#1d1d1d}
a{color:#1f5fa8}
@page{margin:12mm}
@media print{main{max-width:none;padding:0}body{font-size:11px}table{font-size:10px}
 th,td{padding:2px 3px}.scroll{overflow:visible}.flight{break-before:page}h2,h3{break-after:avoid}a{color:inherit;text-decoration:none}}
)";

// The result points into f, so f must outlive it and stay where it is. The null pointer is what
// makes PeakText leave a damaged flight's peaks unmarked.
Judgement JudgementOf(const FlightSummary& f, const DataFileReport& file) {
    return {f.judged ? &f.limits : nullptr, f.engineUnit, file.LimitsUnverified()};
}

// Limits are shown in file.limitUnit, which TakeFlight sets at the first flight with samples; a
// file without such a flight keeps the F from StartFile.
void AppendHeader(std::string& out, const DataFileReport& file) {
    const DataFileInfo& info = file.info;
    out += "<h1>Flight report &#8212; " +
           Escape(info.aircraftId.empty() ? "aircraft not named" : info.aircraftId) +
           "</h1>\n<table class=\"facts\">";
    out += "<tr><th>Monitor</th><td>QDX-" + Escape(info.monitorModel) + " version " +
           Escape(info.monitorVersion) + (info.twinEngine ? " (twin engine)" : "") + "</td></tr>";
    out += "<tr><th>Downloaded</th><td>" +
           DateText(info.downloadMonth, info.downloadDay, info.downloadYear) + " " +
           HourMinuteText({info.downloadHour, info.downloadMinute, 0}) + "</td></tr>";
    out += "<tr><th>Data file</th><td>" + Escape(info.fileName) + ", " +
           Plural(static_cast<std::size_t>(info.flightsListed), "flight", "flights") +
           " listed</td></tr></table>\n";
    out += "<h3>Alarm limits</h3>";
    if (file.LimitsUnverified()) {
        out += std::string("<p class=\"warning\">The ") + kUnverifiedText + ".</p>";
    }
    out += "<div class=\"scroll\"><table class=\"limits\"><tr>";
    for (const LimitName& name : kLimitNames) {
        out += std::string("<th>") + name.title + " <small>" + name.code + "</small></th>";
    }
    out += "</tr><tr>";
    for (int a = 0; a < kAlarmLimitCount; ++a) {
        out += std::string("<td") + (file.LimitsUnverified() ? " class=\"unverified\"" : "") + ">" +
               LimitValue(info.alarmLimits, static_cast<AlarmLimit>(a), file.limitUnit) + "</td>";
    }
    out += "</tr></table></div>\n";
    bool otherUnit = false;
    for (const FlightSummary& f : file.flights)
        otherUnit |= f.HasSamples() && f.engineUnit != file.limitUnit;
    if (otherUnit) {
        out +=
            "<p><small>Flights recorded in another unit are judged against these limits "
            "converted to their unit.</small></p>";
    }
}

std::string BeyondText(std::size_t samples, std::size_t sampleCount) {
    return Fixed(MinutesOf(samples, sampleCount), 1) + "&#8239;min <small>(" +
           Plural(samples, "sample", "samples") + ")</small>";
}

// The caller can keep a limit out of this cell by passing a zero count for it.
std::string BeyondCell(const FlightSummary& f,
                       const std::array<std::size_t, kAlarmLimitCount>& counts,
                       const std::string& attributes = "") {
    // Must come first: statistics are computed for damaged flights too, so their counts may be
    // above zero although they are not to be shown.
    if (!f.judged) return "<td class=\"l wrap\"" + attributes + ">not judged: damaged data</td>";
    std::string text;
    for (int a = 0; a < kAlarmLimitCount; ++a) {
        if (counts[a] == 0) continue;
        if (!text.empty()) text += "<br>";
        text += "<span class=\"item\">" + std::string(kLimitNames[a].title) + " " +
                BeyondText(counts[a], f.sampleCount) + "</span>";
    }
    if (text.empty()) return "<td class=\"l wrap none\"" + attributes + ">none</td>";
    return "<td class=\"l wrap over\"" + attributes + ">" + text + "</td>";
}

// One TIT peak in one flight is enough to give the whole file the column. Heading and rows both
// ask this function, which keeps their cells aligned; an engine without TIT then shows the dash
// for no value.
bool HasTit(const DataFileReport& file) {
    for (const FlightSummary& f : file.flights) {
        for (const EngineStatistics& e : f.stats.engines) {
            if (e.titHigh.present) return true;
        }
    }
    return false;
}

bool HasOilPressure(const DataFileReport& file) {
    for (const FlightSummary& f : file.flights) {
        for (const EngineStatistics& e : f.stats.engines) {
            if (e.oilPressureLow.present) return true;
        }
    }
    return false;
}

const char* EngineName(EngineSide side) {
    return side == EngineSide::kLeft ? "left" : side == EngineSide::kRight ? "right" : "";
}

// Links to charted flights alone, because an uncharted one has no section carrying the anchor. A
// repeat has firstCopyFile at 0 or more, and TakeFlight has cleared its charted flag.
std::string FlightCellText(const FlightSummary& f) {
    std::string text = f.charted ? "<a href=\"#" + FlightAnchor(f.fileIndex, f.index) + "\">" +
                                       std::to_string(f.number) + "</a>"
                                 : std::to_string(f.number);
    if (f.damage.Any()) text += " <small>damaged</small>";
    if (f.firstCopyFile >= 0) text += " <small>repeat, counted once</small>";
    if (!f.notes.empty()) text += " <small>" + Plural(f.notes.size(), "note", "notes") + "</small>";
    return text;
}

// Writes one table row per engine. Cells that belong to the aircraft are written in the first row
// and span the rest, so with two engines they carry rowspan="2" and the second row starts at the
// engine name. The order of cells must follow the headings in AppendFlightsTable.
void AppendFlightRows(std::string& out, const DataFileReport& file, const FlightSummary& f) {
    const std::string deg = Degrees(f.engineUnit);
    const Judgement judgement = JudgementOf(f, file);
    const std::size_t rows = f.stats.engines.size();
    const bool twin = rows > 1;
    const std::string span = twin ? " rowspan=\"" + std::to_string(rows) + "\"" : "";
    for (std::size_t r = 0; r < rows; ++r) {
        const EngineStatistics& e = f.stats.engines[r];
        out += "<tr>";
        if (r == 0) {
            out += "<td" + span + ">" + FlightCellText(f) + "</td>";
            out += "<td" + span + ">" + DateText(f.month, f.day, f.year) + " " +
                   HourMinuteText(f.start) + "</td>";
            out += "<td" + span + ">" + DurationText(f.durationHours) + "</td>";
        }
        if (file.info.twinEngine)
            out += std::string("<td class=\"l\">") + EngineName(e.side) + "</td>";
        out += Cell(PeakText(e.egtHigh, deg, false, true, true, -1, judgement));
        out += Cell(PeakText(e.chtHigh, deg, false, true, true, kChi, judgement));
        if (HasTit(file))
            out += Cell(PeakText(e.titHigh, deg, false, true, false, kThi, judgement));
        out += Cell(PeakText(e.oilLow, deg, false, false, false, kOlo, judgement) + "&#8211;" +
                    PeakText(e.oilHigh, deg, false, true, false, kOhi, judgement));
        if (HasOilPressure(file)) {
            out += Cell(PeakText(e.oilPressureLow, "psi", false, true, false, -1, judgement));
        }
        if (r == 0) {
            out += Cell(PeakText(f.stats.voltsLow, "V", true, false, false, kVlo, judgement) +
                            "&#8211;" +
                            PeakText(f.stats.voltsHigh, "V", true, true, false, kVhi, judgement),
                        span);
        }
        out += Cell(PeakText(e.spreadHigh, deg, false, true, false, kDif, judgement));
        out += Cell(PeakText(e.coolingFastest, deg + "/min", false, true, false, kCld, judgement));
        // A twin's voltage belongs to the aircraft: its counts get a cell of their own, once.
        std::array<std::size_t, kAlarmLimitCount> counts = e.samplesBeyond;
        // With a single engine the voltage counts join its other limits in one cell; for a twin
        // they are zeroed so that neither engine row repeats them.
        counts[kVhi] = twin ? 0 : f.stats.samplesBeyond[kVhi];
        counts[kVlo] = twin ? 0 : f.stats.samplesBeyond[kVlo];
        out += BeyondCell(f, counts);
        if (twin && r == 0) {
            std::array<std::size_t, kAlarmLimitCount> volts{};
            volts[kVhi] = f.stats.samplesBeyond[kVhi];
            volts[kVlo] = f.stats.samplesBeyond[kVlo];
            out += BeyondCell(f, volts, span);
        }
        out += "</tr>\n";
    }
}

// A flight without samples gets no row; if it is damaged, AppendDamage still names it.
void AppendFlightsTable(std::string& out, const DataFileReport& file) {
    out +=
        "<h2>Flights</h2>\n<div class=\"scroll\"><table class=\"flights\"><thead><tr>"
        "<th>Flight</th><th>Start</th><th>Duration</th>";
    if (file.info.twinEngine) out += "<th class=\"l\">Engine</th>";
    out += "<th>EGT max</th><th>CHT max</th>";
    if (HasTit(file)) out += "<th>TIT max</th>";
    out += "<th>Oil min&#8211;max</th>";
    if (HasOilPressure(file)) out += "<th>Oil pressure min</th>";
    out +=
        "<th>Volts min&#8211;max</th><th>EGT spread</th><th>CHT cooling</th><th "
        "class=\"l\">Beyond limits</th>";
    if (file.info.twinEngine) out += "<th class=\"l\">Volts beyond limits</th>";
    out += "</tr></thead><tbody>\n";
    for (const FlightSummary& f : file.flights) {
        if (f.HasSamples()) AppendFlightRows(out, file, f);
    }
    out += "</tbody></table></div>\n";
}

// The kinds of damage are tested independently, so one flight can give several texts. They have no
// final full stop, because AppendDamage adds it.
std::vector<std::string> DamageTexts(const FlightSummary& f) {
    std::vector<std::string> texts;
    const FlightDamage& d = f.damage;
    const std::string kept = Plural(f.sampleCount, "sample", "samples") + " kept";
    if (d.badHeader) {
        texts.push_back(
            "its flight header failed its check (ERROR - Bad Flight Header CRC, "
            "LineCS=" +
            std::to_string(d.headerResidue) + "): the flight was skipped");
    }
    if (d.endedInsideHeader)
        texts.emplace_back("the data ends inside its flight header: no samples");
    if (d.badRecords > 0) {
        texts.push_back(Plural(static_cast<std::size_t>(d.badRecords), "record", "records") +
                        " failed the check (ERROR - Bad Record CRC) and were left out; the "
                        "samples after them carry on");
    }
    if (d.endedInsideRecord) texts.push_back("the data ends inside a record: cut short, " + kept);
    if (d.overrun) {
        texts.push_back("longer than 130,800 bytes (FltOverrunErr): the rest was not read, " +
                        kept);
    }
    if (d.lineLimit) texts.emplace_back("more than 65,000 samples: the rest was not decoded");
    if (d.bytesMissing) texts.emplace_back("the data file ends before this flight's bytes do");
    // Comes last because it needs a reason before it, and a flight without samples has no values
    // to judge.
    if (!texts.empty() && f.HasSamples()) {
        texts.emplace_back("its values are not judged against the alarm limits");
    }
    return texts;
}

// Leaves out A, which AppendDamage reports in an item of its own. For example, the letters AF?
// give "F", "no $".
std::string HeaderLineNames(const std::string& letters) {
    std::string names;
    for (char letter : letters) {
        if (letter == 'A') continue;
        if (!names.empty()) names += ", ";
        names += std::string("\"") +
                 (letter == '?' ? std::string("no $") : Escape(std::string(1, letter))) + "\"";
    }
    return names;
}

void AppendDamage(std::string& out, const DataFileReport& file) {
    std::string items;
    const DataFileInfo& info = file.info;
    if (info.headerIncomplete)
        items += "<li>The data file ends before its header does: no flights.</li>";
    if (file.LimitsUnverified()) {
        items += std::string("<li>The ") + kUnverifiedText + " (ERROR - Bad Line CRC).</li>";
    }
    const std::string others = HeaderLineNames(info.badHeaderLetters);
    // Failed lines beyond those counted by letter. With 5 bad lines and the letters AF? this is 2,
    // and the item reads: Header lines "F", "no $" and 2 others. The letters must not outnumber
    // the lines, since the subtraction is unsigned.
    const std::size_t unnamed =
        static_cast<std::size_t>(info.badHeaderLines) - info.badHeaderLetters.size();
    if (!others.empty() || unnamed > 0) {
        items += "<li>Header lines " + others + (unnamed > 0 && !others.empty() ? " and " : "") +
                 (unnamed > 0 ? Plural(unnamed, "other", "others") : "") +
                 " failed the check (ERROR - Bad Line CRC); their values were used all the "
                 "same.</li>";
    }
    if (info.shorterThanDirectory) {
        items += "<li>The data file is shorter than its flight directory.</li>";
    }
    for (const FlightSummary& f : file.flights) {
        for (const std::string& text : DamageTexts(f)) {
            items += "<li><b>" + FlightName(f) + "</b>: " + text + ".</li>";
        }
    }
    if (items.empty()) return;
    out += "<h2>Damaged flights and data</h2>\n<ul class=\"damage\">" + items + "</ul>\n";
}

// Uses the flight's own copy of the limits, already converted to its engine unit, so that number
// and unit agree. The counts are those of the whole flight, not of one engine.
void AppendBeyondList(std::string& out, const FlightSummary& f) {
    if (!f.judged) return;
    std::string text;
    for (int a = 0; a < kAlarmLimitCount; ++a) {
        if (f.stats.samplesBeyond[a] == 0) continue;
        if (!text.empty()) text += "; ";
        text += std::string(kLimitNames[a].title) + " (" +
                LimitValue(f.limits, static_cast<AlarmLimit>(a), f.engineUnit) + ") " +
                BeyondText(f.stats.samplesBeyond[a], f.sampleCount);
    }
    if (!text.empty()) out += "<p class=\"beyond-list\">Beyond limits: " + text + "</p>\n";
}

void AppendNotes(std::string& out, const FlightSummary& f) {
    if (f.notes.empty()) return;
    out += "<ul class=\"notes\">";
    for (const FlightNote& note : f.notes) out += "<li>" + Escape(note.text) + "</li>";
    out += "</ul>\n";
}

// Opens the section element that SectionCharts closes; TakeFlight puts the notes between the two.
// The summary's limits and statistics must be filled in before the call, since the list of
// exceeded limits is built from them.
std::string SectionHead(const FlightSummary& f) {
    std::string out = "<section class=\"flight\" id=\"" + FlightAnchor(f.fileIndex, f.index) +
                      "\"><h2>" + FlightName(f) + " &#183; " + DateText(f.month, f.day, f.year) +
                      " " + ClockText(f.start) + " &#183; " + DurationText(f.durationHours) +
                      " <small>(" + Plural(f.sampleCount, "sample", "samples") + ")</small></h2>\n";
    if (!f.judged) {
        out +=
            "<p class=\"damage\">Damaged data (listed under the flights table): the values are "
            "drawn but not judged against the alarm limits.</p>\n";
    }
    AppendBeyondList(out, f);
    return out;
}

// Closes its own div and also the section opened by SectionHead. Chart titles go in as HTML,
// without escaping.
std::string SectionCharts(const std::vector<Chart>& charts) {
    std::string out = "<div class=\"charts\">\n";
    for (const Chart& chart : charts) {
        out += "<figure><figcaption>" + chart.title + "</figcaption>";
        AppendChartSvg(out, chart);
        out += "</figure>\n";
    }
    out += "</div></section>\n";
    return out;
}

// Comparing addresses finds the first file, which is set off by a dash; later ones follow after
// commas. With no files the title is just "Flight report".
std::string PageTitle(const std::vector<DataFileReport>& files) {
    std::string title = "Flight report";
    for (const DataFileReport& file : files) {
        title += (&file == &files.front() ? " &#8212; " : ", ") + Escape(file.info.aircraftId) +
                 " " + Escape(file.info.fileName);
    }
    return title;
}

// Copies what the flight itself says and leaves limits, statistics, notes, charted and the
// first-copy fields for PrepareIn and TakeFlight. A single kind of damage is enough to make the
// flight unjudged.
FlightSummary SummaryOf(const FlightSamples& flight, std::size_t fileIndex) {
    FlightSummary s;
    s.fileIndex = fileIndex;
    s.index = flight.index;
    s.number = flight.number;
    s.month = flight.month;
    s.day = flight.day;
    s.year = flight.year;
    s.start = flight.start;
    s.engineUnit = flight.engineUnit;
    s.oatUnit = flight.oatUnit;
    s.sampleCount = flight.SampleCount();
    s.durationHours = flight.DurationHours();
    s.damage = flight.damage;
    s.judged = !flight.damage.Any();
    return s;
}

const char* LeaderEngineName(EngineSide side) {
    return side == EngineSide::kLeft    ? "left engine "
           : side == EngineSide::kRight ? "right engine "
                                        : "";
}

}  // namespace

// A damaged flight may have counts in its statistics, but they do not make it a flight beyond
// limits.
bool FlightSummary::AnyBeyond() const {
    if (!judged) return false;
    for (std::size_t count : stats.samplesBeyond) {
        if (count > 0) return true;
    }
    return false;
}

// A is the letter of the header line that carries the alarm limits.
bool DataFileReport::LimitsUnverified() const {
    return info.badHeaderLetters.find('A') != std::string::npos;
}

// Gives both the section's id and the table's link, so the two stay equal. The hyphen keeps pairs
// apart: file 1, flight 12 gives f1-12, while file 11, flight 2 gives f11-2.
std::string FlightAnchor(std::size_t fileIndex, int flightIndex) {
    return "f" + std::to_string(fileIndex) + "-" + std::to_string(flightIndex);
}

// Without an intact flight header the number is unknown, so the place in the list is used, counted
// from 1: index 4 becomes "Flight listed 5".
std::string FlightName(const FlightSummary& f) {
    if (f.damage.badHeader || f.damage.endedInsideHeader) {
        return "Flight listed " + std::to_string(f.index + 1) + " (number unknown)";
    }
    return "Flight " + std::to_string(f.number);
}

// Makes this the current file, the one that Prepare, TakeFlight and FinishFile reach through
// files_.back(). The F is provisional until a flight with samples is taken.
void ReportBuilder::StartFile(const DataFileInfo& info) {
    files_.push_back({info, 'F', false, {}});
}

// Changes nothing in the builder, but StartFile must have run for the flight's file, whose header
// values and position are read.
PreparedFlight ReportBuilder::Prepare(const FlightSamples& flight) const {
    // The limits' unit is that of the file's first flight with samples, which TakeFlight
    // learns; this flight's own is the likely one (TakeFlight prepares again if it was not).
    return PrepareIn(flight, flight.engineUnit);
}

// limitUnit is the unit the file's limits are taken to be in; they are converted from it to the
// flight's own unit before anything is compared. It is stored in the result so that TakeFlight can
// tell whether the assumption held.
PreparedFlight ReportBuilder::PrepareIn(const FlightSamples& flight, char limitUnit) const {
    const DataFileReport& file = files_.back();
    PreparedFlight p;
    p.limitUnit = limitUnit;
    FlightSummary& s = p.summary;
    s = SummaryOf(flight, files_.size() - 1);
    if (!s.HasSamples()) return p;
    s.limits = LimitsInUnit(file.info.alarmLimits, limitUnit, flight.engineUnit);
    // Done for damaged flights as well, since the table still shows their peaks, unmarked.
    s.stats = ComputeFlightStatistics(flight, s.limits);
    if (s.judged) s.notes = ProbeNotes(flight);
    // The last condition charts the end of the list: with 10 flights listed and lastCharted 3,
    // indexes 7, 8 and 9. Leader notes are not known yet and play no part.
    s.charted = options_.allCharts || s.AnyBeyond() || !s.notes.empty() || !s.judged ||
                s.index >= file.info.flightsListed - options_.lastCharted;
    if (s.charted) {
        const ChartOptions chartOptions{s.limits, file.info.fuelUnit, s.judged,
                                        file.LimitsUnverified()};
        p.sectionHead = SectionHead(s);
        p.sectionCharts = SectionCharts(BuildFlightCharts(flight, chartOptions));
    }
    return p;
}

// Flights must come in order: the first with samples fixes the file's limit unit, and the first
// copy of a repeated flight is the one that counts. Returns the HTML section, empty if the flight
// is not charted. The caller must not use prepared afterwards, as it may be moved from.
std::string ReportBuilder::TakeFlight(PreparedFlight&& prepared, const FlightSamples& flight) {
    DataFileReport& file = files_.back();
    if (prepared.summary.HasSamples() && !file.limitUnitKnown) {
        file.limitUnit = flight.engineUnit;
        file.limitUnitKnown = true;
    }
    // Suppose the file's first flight is in F and this one in C: Prepare took the limits to be in
    // C, so what was derived from them is made again with the limits in F.
    PreparedFlight p = prepared.summary.HasSamples() && prepared.limitUnit != file.limitUnit
                           ? PrepareIn(flight, file.limitUnit)
                           : std::move(prepared);
    FlightSummary& s = p.summary;
    if (!s.HasSamples()) {
        file.flights.push_back(std::move(s));
        return {};
    }
    // The size and hash of the bytes are part of the key, so two flights with the same number and
    // start but different data are not repeats.
    const FlightKey key{flight.number,       flight.year,       flight.month,
                        flight.day,          flight.start.hour, flight.start.minute,
                        flight.start.second, flight.byteCount,  flight.bytesHash};
    // try_emplace keeps an existing entry, so later copies refer back to the first one. seen_ is
    // not cleared between files, which lets a flight be recognised when a second data file holds
    // it again.
    const auto [first, isNew] =
        seen_.try_emplace(key, static_cast<int>(files_.size() - 1), flight.index);
    if (!isNew) {
        // A repeat keeps its table row but loses its section and notes. Returning here also keeps
        // it from going through LeaderNotes a second time.
        s.firstCopyFile = first->second.first;
        s.firstCopyIndex = first->second.second;
        s.charted = false;
        s.notes.clear();
        file.flights.push_back(std::move(s));
        return {};
    }
    // leaders_ has an entry per engine side and is carried over from flight to flight and file to
    // file, so damaged flights are kept away from it. Notes added here do not change charted,
    // which is already decided.
    if (s.judged) {
        for (const EngineStatistics& e : s.stats.engines) {
            for (FlightNote& note : LeaderNotes(e, LeaderEngineName(e.side), leaders_[e.side])) {
                s.notes.push_back(std::move(note));
            }
        }
    }
    // Must be put together before s is moved into the file below, because AppendNotes reads its
    // notes, by now including the leader notes.
    std::string section;
    if (s.charted) {
        section = std::move(p.sectionHead);
        AppendNotes(section, s);
        section += p.sectionCharts;
    }
    file.flights.push_back(std::move(s));
    return section;
}

// Replaces the header information but keeps the flights and the limit unit. The flights were
// judged with the limits, fuel unit and flight count given to StartFile, so those should be the
// same here.
void ReportBuilder::FinishFile(const DataFileInfo& info) {
    DataFileReport& file = files_.back();
    file.info = info;
}

// Needs every file finished, because the title and the engine history cover them all. Leaves the
// main element open for the files; PageEnd closes it.
std::string ReportBuilder::PageStart() const {
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width\"><title>" +
        PageTitle(files_) + "</title><style>";
    out += kStyle;
    out += "</style></head><body><main>\n";
    AppendEngineHistory(out, files_, options_);
    return out;
}

// Opens the article that FileEnd closes; the caller puts the flight sections between them. The
// file's flights must all have been taken, since even the choice of table columns depends on them.
std::string ReportBuilder::FileStart(std::size_t fileIndex) const {
    const DataFileReport& file = files_[fileIndex];
    std::string out =
        "<article class=\"data-file\" id=\"file" + std::to_string(fileIndex) + "\">\n";
    AppendHeader(out, file);
    AppendFlightsTable(out, file);
    AppendDamage(out, file);
    return out;
}

std::string ReportBuilder::FileEnd() {
    return "</article>\n";
}

std::string ReportBuilder::PageEnd() {
    return "</main></body></html>\n";
}

std::string ReportPage(const std::vector<FileFlights>& files, PageOptions options) {
    ReportBuilder builder(options);
    std::vector<std::string> sections;
    for (const FileFlights& file : files) {
        builder.StartFile(file.info);
        // One string per file, at the same index as in the builder, so that the second loop can
        // pair them. The sections wait here because the page's start depends on all flights.
        sections.emplace_back();
        for (const FlightSamples& flight : file.flights)
            sections.back() += builder.TakeFlight(flight);
        builder.FinishFile(file.info);
    }
    std::string page = builder.PageStart();
    for (std::size_t i = 0; i < files.size(); ++i) {
        page += builder.FileStart(i) + sections[i] + ReportBuilder::FileEnd();
    }
    return page + ReportBuilder::PageEnd();
}

}  // namespace tarvex::report

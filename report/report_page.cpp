/*
 * Builds the HTML report from decoded flights in two passes. In the first, the flights of each
 * data file are boiled down to summaries, judged against limits kept in one unit per file, and
 * Finish then groups the files by aircraft, sets copies aside and chooses what is listed and
 * charted. In the second, the page is written piece by piece, and only charted flights need their
 * samples again. The histories hold pointers to summaries inside files_, so no file or flight may
 * be added once Finish has run. ReportPage shows the whole order of calls.
 */
#include "report/report_page.h"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>
#include <tuple>

#include "decoding/csv_line.h"
#include "decoding/repeated_flights.h"
#include "report/cruise_standouts.h"
#include "report/engine_history.h"
#include "report/flight_phases.h"
#include "report/history_units.h"
#include "report/lean_test.h"
#include "report/number_text.h"
#include "report/page_text.h"
#include "report/svg_chart.h"

namespace tarvex::report {

namespace {

// This is raw text, so a note written inside it would reach the page. The class names are shared
// with the markup; the ph- classes set both fill, which SVG shapes take, and background, which
// PhaseKey's swatches need.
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
.band{fill:none;stroke-width:1;stroke-opacity:.35}
.damaged{fill:#fff;stroke-width:1.5}
.aircraft{border-top:3px solid #1f5fa8;margin-top:24px}
.limit{stroke:#c62828;stroke-width:1.2;stroke-dasharray:6 3}
.limit-label{font-size:11.5px;fill:#c62828}
.beyond{fill:#fbd7d7}
.ph-climb{fill:#fcebd3;background:#fcebd3}
.ph-cruise{fill:#e1edf9;background:#e1edf9}
.ph-descent{fill:#ebe6f3;background:#ebe6f3}
.swatch{display:inline-block;width:1.6em;height:.9em;vertical-align:-1px;border:1px solid #bbb;margin:0 3px 0 10px}
.phase-key{font-size:12px;color:#444;margin:2px 0 6px}
.mark-event line{stroke:#1d1d1d;stroke-width:1.2}
.mark-event text{font-size:10px;fill:#1d1d1d}
a{color:#1f5fa8}
@page{margin:12mm}
@media print{main{max-width:none;padding:0}body{font-size:11px}table{font-size:10px}
 th,td{padding:2px 3px}.scroll{overflow:visible}.flight{break-before:page}h2,h3{break-after:avoid}a{color:inherit;text-decoration:none}}
)";

// The result points into f, so it must not outlive the summary. A damaged flight gets a null
// pointer, which makes MarkedPeak return its text unmarked.
Judgement JudgementOf(const FlightSummary& f, const DataFileReport& file) {
    return {f.judged ? &f.limits : nullptr, f.engineUnit, file.LimitsUnverified()};
}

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
    // The limits are shown in the unit of the file's first flight with samples. kLimitNames and
    // the limits are both indexed by AlarmLimit, so the heads above and these cells line up by
    // that order.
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

std::string BeyondCell(const FlightSummary& f,
                       const std::array<std::size_t, kAlarmLimitCount>& counts,
                       const std::string& attributes = "") {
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

// Decides whether the table has a TIT column, for its head and its rows alike. One flight with a
// TIT reading is enough, copies and unlisted flights included; engines without a reading show a
// dash.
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

// A link is made only for a charted flight, since no other has a section to jump to. The more
// telling "cut short" is tested before "damaged", and a flight gets at most one of the two.
std::string FlightCellText(const FlightSummary& f) {
    std::string text = f.charted
                           ? "<a href=\"#" + f.anchor + "\">" + std::to_string(f.number) + "</a>"
                           : std::to_string(f.number);
    if (f.CutShort()) {
        text += " <small>cut short</small>";
    } else if (f.damage.Any()) {
        text += " <small>damaged</small>";
    }
    if (!f.Counted()) text += " <small>copy left out</small>";
    if (!f.notes.empty()) text += " <small>" + Plural(f.notes.size(), "note", "notes") + "</small>";
    return text;
}

// The cruise's length, or why there is none; a cruise found from the temperatures says so.
std::string CruiseCellText(const FlightSummary& f) {
    const FlightStatistics& st = f.stats;
    if (st.phaseBasis == PhaseBasis::kNothing) {
        return "no cruise <small>no RPM, MAP, EGT or CHT recorded</small>";
    }
    const std::string from = st.phaseBasis == PhaseBasis::kEgtAndCht
                                 ? " <small>no RPM and MAP: from EGT and CHT</small>"
                                 : "";
    if (st.cruiseSamples == 0) return "no cruise" + from;
    return Fixed(MinutesOf(st.cruiseSamples, f.sampleCount), 0) + "&#8239;min" + from;
}

// Writes one row for each engine. Values of the whole flight go in the first row and span the
// others, so with two engines the start, duration and volts appear once and the second row has
// fewer cells. A cell added here needs a head in the same place in AppendFlightsTable.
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
            out += "<td" + span + ">" + DurationText(f.durationHours) +
                   (f.CutShort() ? ", cut short" : "") + "</td>";
            out += "<td" + span + ">" + CruiseCellText(f) + "</td>";
        }
        if (file.info.twinEngine)
            out += std::string("<td class=\"l\">") + EngineName(e.side) + "</td>";
        out +=
            Cell(PeakValueText(e.egtHigh, {.unit = deg, .withUnit = true, .withCylinder = true}));
        out += Cell(MarkedPeak(e.chtHigh, {.unit = deg, .withUnit = true, .withCylinder = true},
                               kChi, judgement));
        if (HasTit(file))
            out += Cell(MarkedPeak(e.titHigh, {.unit = deg, .withUnit = true}, kThi, judgement));
        out += Cell(MarkedPeak(e.oilLow, {.unit = deg}, kOlo, judgement) + "&#8211;" +
                    MarkedPeak(e.oilHigh, {.unit = deg, .withUnit = true}, kOhi, judgement));
        if (HasOilPressure(file)) {
            out += Cell(PeakValueText(e.oilPressureLow, {.unit = "psi", .withUnit = true}));
        }
        if (r == 0) {
            out += Cell(
                MarkedPeak(f.stats.voltsLow, {.unit = "V", .tenths = true}, kVlo, judgement) +
                    "&#8211;" +
                    MarkedPeak(f.stats.voltsHigh, {.unit = "V", .tenths = true, .withUnit = true},
                               kVhi, judgement),
                span);
        }
        out += Cell(MarkedPeak(e.spreadHigh, {.unit = deg, .withUnit = true}, kDif, judgement));
        out += Cell(MarkedPeak(e.coolingFastest, {.unit = deg + "/min", .withUnit = true}, kCld,
                               judgement));
        // A twin's voltage belongs to the aircraft: its counts get a cell of their own, once.
        std::array<std::size_t, kAlarmLimitCount> counts = e.samplesBeyond;
        // With one engine the flight's volts counts join the engine's own list; with two they are
        // zeroed here, so that the same minutes are not told twice.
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

// The line that says which of the file's flights the table leaves out, and where they are.
void AppendUnlisted(std::string& out, std::size_t unlisted, std::size_t rowsListed) {
    out += "<p class=\"left-out\">" + Plural(unlisted, "earlier flight", "earlier flights") +
           " of this data file " + (unlisted == 1 ? "is" : "are") +
           " not in this table: the tables show the aircraft's " + std::to_string(rowsListed) +
           " most recent flights. Every flight is in the table file (<code>tarvex-report --table "
           "FILE</code>).</p>\n";
}

void AppendFlightsTable(std::string& out, const DataFileReport& file, std::size_t rowsListed) {
    std::size_t unlisted = 0;
    // The count takes in left-out copies as well as counted flights, since ChooseListed sets
    // listed on both.
    for (const FlightSummary& f : file.flights) unlisted += f.listed ? 0 : 1;
    if (unlisted == file.flights.size()) {
        out += "<h2>Flights</h2>\n";
        AppendUnlisted(out, unlisted, rowsListed);
        return;
    }
    out +=
        "<h2>Flights</h2>\n<div class=\"scroll\"><table class=\"flights\"><thead><tr>"
        "<th>Flight</th><th>Start</th><th>Duration</th><th>Cruise</th>";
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
        if (!f.listed) continue;
        if (f.Counted()) {
            AppendFlightRows(out, file, f);
        } else if (f.HasSamples()) {
            // A copy left out is one short row: a folder of re-downloads repeats most flights.
            out += "<tr><td>" + std::to_string(f.number) + "</td><td>" +
                   DateText(f.month, f.day, f.year) + " " + HourMinuteText(f.start) +
                   "</td><td class=\"l\" colspan=\"4\"><small>copy left out: another copy is "
                   "counted</small></td></tr>\n";
        }
    }
    out += "</tbody></table></div>\n";
    out += "<p class=\"rules\">Flight phases. " + Escape(PhaseRulesText()) + "</p>\n";
    if (unlisted > 0) AppendUnlisted(out, unlisted, rowsListed);
}

// Gives one text for each kind of damage found, so a flight may fill several lines of the list.
// AppendDamage puts the texts into the page unescaped, so they must be valid markup.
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
    // Any damage at all takes away the judging, so this line is added once, after the reasons; a
    // flight without samples has no values to speak of.
    if (!texts.empty() && f.HasSamples()) {
        texts.emplace_back("its values are not judged against the alarm limits");
    }
    return texts;
}

// Lists the letters of the header lines that failed, each in quotes. The A line is left out
// because AppendDamage gives it an item of its own.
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
    // Failed lines beyond the letters noted are only counted. With letters "AU?" and 4 failed
    // lines, 4 - 3 leaves 1, and the item names "U", "no $" and 1 other. The A line is in both
    // numbers, so it drops out.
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
    // Copies left out and flights not in the table are gone through too, so their damage is told
    // wherever the flight went.
    for (const FlightSummary& f : file.flights) {
        for (const std::string& text : DamageTexts(f)) {
            items += "<li><b>" + FlightName(f) + "</b>: " + text + ".</li>";
        }
    }
    if (items.empty()) return;
    out += "<h2>Damaged flights and data</h2>\n<ul class=\"damage\">" + items + "</ul>\n";
}

// Uses the counts of the whole flight and the limits already converted to its unit, so a flight in
// C shows limits in C even when the file's header table is in F.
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

// Opens the section element that SectionCharts closes; the two must be used as a pair, with the
// notes, lean test and phase key between them. The id is the anchor that FlightCellText links to.
std::string SectionHead(const FlightSummary& f) {
    std::string out = "<section class=\"flight\" id=\"" + f.anchor + "\"><h2>" + FlightName(f) +
                      " &#183; " + DateText(f.month, f.day, f.year) + " " + ClockText(f.start) +
                      " &#183; " + DurationText(f.durationHours) + " <small>(" +
                      Plural(f.sampleCount, "sample", "samples") + ")</small></h2>\n";
    if (!f.judged) {
        out +=
            "<p class=\"damage\">Damaged data (listed under the flights table): the values are "
            "drawn but not judged against the alarm limits.</p>\n";
    }
    AppendBeyondList(out, f);
    return out;
}

// What the shades behind a flight's charts stand for; a flight without a cruise says so.
std::string PhaseKey(const FlightSummary& f) {
    const PhaseBasis basis = f.stats.phaseBasis;
    if (basis == PhaseBasis::kNothing) {
        return "<p class=\"phase-key\">No flight phases: the flight records neither RPM and MAP "
               "nor EGT and CHT.</p>\n";
    }
    std::string out = "<p class=\"phase-key\">Shaded by phase:";
    out += "<span class=\"swatch ph-climb\"></span>take-off and climb";
    out += "<span class=\"swatch ph-cruise\"></span>cruise";
    out += "<span class=\"swatch ph-descent\"></span>descent; ground unshaded";
    if (basis == PhaseBasis::kEgtAndCht) out += " (found from EGT and CHT: no RPM and MAP)";
    out += ".";
    if (f.stats.cruiseSamples == 0) {
        out += " <b>No cruise</b> in this flight (the phase rules are under the flights table).";
    }
    return out + "</p>\n";
}

// Ends with the section's closing tag as well as that of its own div, so nothing may be added to
// the flight after it.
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

std::string PageTitle(const std::vector<AircraftHistory>& aircraft) {
    std::string title = "Flight report";
    for (const AircraftHistory& a : aircraft) {
        title += (&a == &aircraft.front() ? " &#8212; " : ", ") + Escape(a.name);
    }
    return title;
}

// Copies what is known without computing statistics. Limits, statistics and notes are filled in by
// PrepareIn, and only for a flight with samples; the anchor, the copy marks and the choice of
// listed and charted flights wait for Finish. One sign of damage is enough to keep a flight from
// being judged.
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
    s.byteCount = flight.byteCount;
    s.bytesHash = flight.bytesHash;
    return s;
}

const char* LeaderEngineName(EngineSide side) {
    return side == EngineSide::kLeft    ? "left engine "
           : side == EngineSide::kRight ? "right engine "
                                        : "";
}

// A copy of a flight for the copy rule, which every program that counts flights shares.
FlightCopy CopyOf(const FlightSummary& f, const std::string& aircraft, const DataFileReport& file) {
    FlightCopy copy;
    // The numbers are narrowed to the fixed widths of the shared rule's identity; the year fits
    // because it counts from 1900, so 2003 is 103.
    copy.identity = {aircraft,
                     static_cast<std::uint16_t>(f.number),
                     static_cast<std::uint8_t>(f.year),
                     static_cast<std::uint8_t>(f.month),
                     static_cast<std::uint8_t>(f.day),
                     static_cast<std::uint8_t>(f.start.hour),
                     static_cast<std::uint8_t>(f.start.minute),
                     static_cast<std::uint8_t>(f.start.second)};
    copy.sound = !f.damage.Any();
    copy.samples = f.sampleCount;
    copy.bytes = f.byteCount;
    copy.fileName = file.info.fileName;
    return copy;
}

LeftOut WhyLeftOut(const FlightSummary& left, const FlightSummary& used) {
    // The length is compared along with the hash, so equal bytes are claimed only when both agree.
    // Two copies of the same damaged bytes are told as the same, not as damaged. kShorter takes
    // what remains, such as two damaged copies with different bytes.
    if (left.byteCount == used.byteCount && left.bytesHash == used.bytesHash) {
        return LeftOut::kSameBytes;
    }
    return left.damage.Any() && !used.damage.Any() ? LeftOut::kDamaged : LeftOut::kShorter;
}

// A flight whose cruise stands out from the aircraft's usual gets a note, and so its charts.
void NoteCruiseStandOuts(AircraftHistory& aircraft) {
    const std::vector<std::vector<FlightNote>> notes =
        CruiseStandOuts(aircraft.flights, HistoryEngineUnit(aircraft.flights));
    for (std::size_t i = 0; i < notes.size(); ++i) {
        // The history holds const pointers, but the summaries themselves live in the builder's own
        // files_, so writing through the cast is allowed.
        auto* f = const_cast<FlightSummary*>(aircraft.flights[i]);
        f->notes.insert(f->notes.end(), notes[i].begin(), notes[i].end());
        aircraft.standingOut += notes[i].empty() ? 0 : 1;
    }
}

bool HasLeanTest(const FlightSummary& f) {
    return std::any_of(f.stats.engines.begin(), f.stats.engines.end(),
                       [](const EngineStatistics& e) { return e.lean.found; });
}

// A lean test is charted wherever its flight falls: its order and chart are only on the page.
bool Notable(const FlightSummary& f) {
    return f.AnyBeyond() || !f.notes.empty() || f.damage.Any() || HasLeanTest(f);
}

}  // namespace

bool FlightSummary::AnyBeyond() const {
    // PrepareIn fills the counts for a damaged flight as well, so the counts alone cannot answer
    // this.
    if (!judged) return false;
    for (std::size_t count : stats.samplesBeyond) {
        if (count > 0) return true;
    }
    return false;
}

bool DataFileReport::LimitsUnverified() const {
    return info.badHeaderLetters.find('A') != std::string::npos;
}

// Gives the reason why the aircraft's name cannot be used, or an empty string when it can. A
// failed U line is asked about first: its text may look like a name and still be wrong. A name of
// blanks alone counts as none.
std::string DataFileReport::UnnamedBecause() const {
    if (info.badHeaderLetters.find('U') != std::string::npos) {
        return "its aircraft line (U) failed its check";
    }
    if (info.aircraftId.find_first_not_of(' ') == std::string::npos) {
        return info.headerIncomplete ? "its header ends before naming the aircraft"
                                     : "its aircraft line (U) names no aircraft";
    }
    return {};
}

std::string DataFileReport::AircraftName() const {
    // An unnamed file stands under its file name, so two unnamed files with different names are
    // not merged into one aircraft. Past this line the id holds at least one character that is not
    // a blank, so neither search fails: "  AB12 " gives 2 and 5, a length of 4.
    if (!UnnamedBecause().empty()) return info.fileName;
    const std::size_t first = info.aircraftId.find_first_not_of(' ');
    const std::size_t last = info.aircraftId.find_last_not_of(' ');
    return info.aircraftId.substr(first, last - first + 1);
}

// Orders flights by start, then by number, file name, place among the files and place in the file.
// The last two part flights that agree on all the rest, so the sorts give one definite order. The
// year counts from 1900, so 2003 (103) sorts after 1999 (99).
bool StartsBefore(const FlightSummary& a, const FlightSummary& b,
                  const std::vector<DataFileReport>& files) {
    auto key = [&files](const FlightSummary& f) {
        return std::make_tuple(f.year, f.month, f.day, f.start.hour, f.start.minute, f.start.second,
                               f.number, files[f.fileIndex].info.fileName, f.fileIndex, f.index);
    };
    return key(a) < key(b);
}

std::string FlightName(const FlightSummary& f) {
    // A header that failed or is incomplete gives no number to rely on, so the place in the file's
    // list is told, counted from 1: index 4 becomes "Flight listed 5".
    if (f.damage.badHeader || f.damage.endedInsideHeader) {
        return "Flight listed " + std::to_string(f.index + 1) + " (number unknown)";
    }
    return "Flight " + std::to_string(f.number);
}

// The unit 'F' only fills the place until TakeFlight meets a flight with samples; a file without
// such a flight keeps it.
void ReportBuilder::StartFile(const DataFileInfo& info) {
    files_.push_back({info, 'F', false, {}, 0});
}

// Works for the file begun last, so StartFile must have been called before: files_.back() on an
// empty list is undefined.
PreparedFlight ReportBuilder::Prepare(const FlightSamples& flight) const {
    return Prepare(flight, files_.back().info, files_.size() - 1);
}

PreparedFlight ReportBuilder::Prepare(const FlightSamples& flight, const DataFileInfo& header,
                                      std::size_t fileIndex) {
    // The limits' unit is that of the file's first flight with samples, which TakeFlight
    // learns; this flight's own is the likely one (TakeFlight prepares again if it was not).
    return PrepareIn(flight, flight.engineUnit, header, fileIndex);
}

// Works from its arguments alone and touches no builder state. The limits are converted to the
// flight's unit, and the samples stay as recorded. The limits and the fuel unit are read from the
// header now, and FinishFile does not compute the statistics again, so both must be right by this
// time.
PreparedFlight ReportBuilder::PrepareIn(const FlightSamples& flight, char limitUnit,
                                        const DataFileInfo& header, std::size_t fileIndex) {
    PreparedFlight p;
    p.limitUnit = limitUnit;
    FlightSummary& s = p.summary;
    s = SummaryOf(flight, fileIndex);
    if (!s.HasSamples()) return p;
    s.limits = LimitsInUnit(header.alarmLimits, limitUnit, flight.engineUnit);
    s.stats = ComputeFlightStatistics(flight, s.limits, header.fuelUnit);
    if (s.judged) s.notes = ProbeNotes(flight);
    return p;
}

// Adds one summary for each call, with or without samples, so a summary's place matches the
// flight's place in the input; ReportPage relies on that. The prepared summary must carry the
// index of the file begun last, because StartsBefore looks up files_ by it.
void ReportBuilder::TakeFlight(PreparedFlight&& prepared, const FlightSamples& flight) {
    DataFileReport& file = files_.back();
    // The first flight with samples settles the unit of the file's limits for good. If it is in F
    // and a later flight is in C, the later one was prepared as if the limits were in C; it is
    // prepared again below with F, and its limits are converted.
    if (prepared.summary.HasSamples() && !file.limitUnitKnown) {
        file.limitUnit = flight.engineUnit;
        file.limitUnitKnown = true;
    }
    PreparedFlight p = prepared.summary.HasSamples() && prepared.limitUnit != file.limitUnit
                           ? PrepareIn(flight, file.limitUnit, file.info, files_.size() - 1)
                           : std::move(prepared);
    file.flights.push_back(std::move(p.summary));
}

void ReportBuilder::FinishFile(const DataFileInfo& info) {
    FinishFile(files_.size() - 1, info);
}

// Replaces the header with the one known at the end of reading and leaves the flights' summaries
// as they are. An index out of range throws.
void ReportBuilder::FinishFile(std::size_t fileIndex, const DataFileInfo& info) {
    files_.at(fileIndex).info = info;
}

// Files that give the same name become one aircraft, and the map puts the aircraft in name order.
// With names asked for in the options, the others are passed over; their files keep the aircraft
// number 0 from StartFile, so FileStart is meant only for files that an aircraft lists.
void ReportBuilder::GroupAircraft() {
    std::map<std::string, std::vector<std::size_t>> byName;
    for (std::size_t i = 0; i < files_.size(); ++i) byName[files_[i].AircraftName()].push_back(i);
    for (const std::string& wanted : options_.aircraft) {
        if (byName.count(wanted) == 0) notFound_.push_back(wanted);
    }
    for (auto& [name, files] : byName) {
        if (!options_.aircraft.empty() &&
            std::find(options_.aircraft.begin(), options_.aircraft.end(), name) ==
                options_.aircraft.end()) {
            continue;
        }
        AircraftHistory aircraft;
        aircraft.name = name;
        aircraft.files = files;
        for (std::size_t i : files) {
            if (aircraft.unnamedBecause.empty())
                aircraft.unnamedBecause = files_[i].UnnamedBecause();
        }
        aircraft_.push_back(std::move(aircraft));
    }
}

// Splits the aircraft's flights into those counted and the copies set aside. The pointers stored
// here stay good only while the summaries are not moved, so it runs after the last TakeFlight.
void ReportBuilder::CountEachFlightOnce(AircraftHistory& aircraft) {
    std::vector<FlightSummary*> all;
    std::vector<FlightCopy> copies;
    for (std::size_t i : aircraft.files) {
        for (FlightSummary& f : files_[i].flights) {
            if (!f.HasSamples()) continue;
            all.push_back(&f);
            copies.push_back(CopyOf(f, aircraft.name, files_[i]));
        }
    }
    // used[i] is the place of the copy that stands for copy i. With 0, 0, 2 the first and third
    // are counted, and the second is left out in favour of the first.
    const std::vector<std::size_t> used = CopiesUsed(copies);
    for (std::size_t i = 0; i < all.size(); ++i) {
        FlightSummary* f = all[i];
        if (used[i] == i) {
            aircraft.flights.push_back(f);
            continue;
        }
        const FlightSummary& kept = *all[used[i]];
        f->leftOut = WhyLeftOut(*f, kept);
        f->usedFile = static_cast<int>(kept.fileIndex);
        // The notes go, but the damage stays, so a damaged copy is still told by AppendDamage.
        f->notes.clear();
        aircraft.copiesLeftOut.push_back(f);
    }
    auto before = [this](const FlightSummary* a, const FlightSummary* b) {
        return StartsBefore(*a, *b, files_);
    };
    std::sort(aircraft.flights.begin(), aircraft.flights.end(), before);
    std::sort(aircraft.copiesLeftOut.begin(), aircraft.copiesLeftOut.end(), before);
    // The page's files: in the time order of their first flight, then by name.
    auto firstFlight = [this](std::size_t file) {
        // Copies left out are looked at too, so a file that holds nothing but copies still has its
        // place in time.
        const FlightSummary* first = nullptr;
        for (const FlightSummary& f : files_[file].flights) {
            if (f.HasSamples() && (first == nullptr || StartsBefore(f, *first, files_))) first = &f;
        }
        return first;
    };
    std::sort(aircraft.files.begin(), aircraft.files.end(), [&](std::size_t a, std::size_t b) {
        const FlightSummary* fa = firstFlight(a);
        const FlightSummary* fb = firstFlight(b);
        // A file with a flight comes before a file with none; two files with none are ordered by
        // name below.
        if ((fa == nullptr) != (fb == nullptr)) return fb == nullptr;
        if (fa != nullptr && fa != fb &&
            (StartsBefore(*fa, *fb, files_) || StartsBefore(*fb, *fa, files_))) {
            return StartsBefore(*fa, *fb, files_);
        }
        return std::make_tuple(files_[a].info.fileName, a) <
               std::make_tuple(files_[b].info.fileName, b);
    });
}

// The leader notes look at the aircraft's flights before in time, engine by engine.
void ReportBuilder::NoteLeaders(AircraftHistory& aircraft) {
    // Each engine side keeps a history of its own across the flights, made empty on first use. A
    // damaged flight is passed over entirely, so its values do not enter the history that later
    // flights are held against.
    std::map<EngineSide, LeaderHistory> leaders;
    for (const FlightSummary* counted : aircraft.flights) {
        auto* f = const_cast<FlightSummary*>(counted);
        if (!f->judged) continue;
        for (const EngineStatistics& e : f->stats.engines) {
            for (FlightNote& note :
                 LeaderNotes(e, LeaderEngineName(e.side), f->engineUnit, leaders[e.side])) {
                f->notes.push_back(std::move(note));
            }
        }
    }
}

// Goes from the newest flight back, so the quota for notable flights is spent on the most recent.
// A notable flight uses up its share even when it is charted anyway as one of the last: with a
// quota of 2 and the newest two notable, an older notable flight is not charted by this rule.
void ReportBuilder::ChooseCharted(AircraftHistory& aircraft) {
    const auto& flights = aircraft.flights;
    int notable = 0;
    for (std::size_t i = flights.size(); i-- > 0;) {
        auto* f = const_cast<FlightSummary*>(flights[i]);
        const bool last = flights.size() - i <= static_cast<std::size_t>(options_.lastCharted);
        const bool asked = std::find(options_.flightsCharted.begin(), options_.flightsCharted.end(),
                                     f->number) != options_.flightsCharted.end();
        const bool worth = Notable(*f) && notable < options_.notableCharted;
        notable += worth ? 1 : 0;
        f->charted = options_.allCharts || last || asked || worth;
    }
}

// Every flight (and copy) that starts before the oldest of the most recent rowsListed counted
// flights is left out of the tables.
void ReportBuilder::ChooseListed(AircraftHistory& aircraft) {
    const auto& flights = aircraft.flights;
    if (flights.size() <= options_.rowsListed) return;
    // With 120 flights and 50 rows, 70 are unlisted and flights[70] is the oldest one shown.
    aircraft.unlisted = flights.size() - options_.rowsListed;
    const FlightSummary& oldest = *flights[aircraft.unlisted];
    for (std::size_t i : aircraft.files) {
        for (FlightSummary& f : files_[i].flights) {
            // A flight without samples stays listed, so AppendFlightsTable does not count it among
            // the earlier flights.
            f.listed = !f.HasSamples() || !StartsBefore(f, oldest, files_);
        }
    }
}

// Call it once, after the last file; a second call would add the aircraft again. The order of the
// steps matters: the notes need the flights counted once and sorted by time, and ChooseCharted
// needs the notes of both steps before it, since a note makes a flight notable.
void ReportBuilder::Finish() {
    GroupAircraft();
    for (std::size_t a = 0; a < aircraft_.size(); ++a) {
        AircraftHistory& aircraft = aircraft_[a];
        CountEachFlightOnce(aircraft);
        NoteLeaders(aircraft);
        NoteCruiseStandOuts(aircraft);
        ChooseCharted(aircraft);
        ChooseListed(aircraft);
        for (std::size_t i : aircraft.files) {
            DataFileReport& file = files_[i];
            file.aircraft = a;
            for (FlightSummary& f : file.flights) {
                // Made of aircraft, number, date and the start in seconds: flight 12 of the first
                // aircraft, on 15 March 2003 at 08:30:12, becomes a0-f12-103-3-15-30612.
                f.anchor =
                    "a" + std::to_string(a) + "-f" + std::to_string(f.number) + "-" +
                    std::to_string(f.year) + "-" + std::to_string(f.month) + "-" +
                    std::to_string(f.day) + "-" +
                    std::to_string(f.start.hour * 3600 + f.start.minute * 60 + f.start.second);
            }
        }
    }
}

// Writes one charted flight, opened by SectionHead and closed by SectionCharts. Finish must have
// run, as the anchor comes from it, and the samples must be those the summary was made from, since
// its limits, phase spans and lean tests are applied to them.
std::string ReportBuilder::FlightSection(const FlightSummary& s,
                                         const FlightSamples& flight) const {
    const DataFileReport& file = files_[s.fileIndex];
    const ChartOptions chartOptions{s.limits, file.info.fuelUnit, s.judged, file.LimitsUnverified(),
                                    s.stats.phaseSpans};
    std::string section = SectionHead(s);
    AppendNotes(section, s);
    section += LeanTestSection(s.stats.engines, flight, file.info.fuelUnit);
    section += PhaseKey(s);
    section += SectionCharts(BuildFlightCharts(flight, chartOptions));
    return section;
}

// Leaves the body and main elements open for PageEnd, as FileStart leaves its article element open
// for FileEnd. In between come, for each aircraft, AircraftStart, its files and AircraftEnd.
std::string ReportBuilder::PageStart() const {
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width\"><title>" +
        PageTitle(aircraft_) + "</title><style>";
    out += kStyle;
    out += "</style></head><body><main>\n";
    AppendAircraftList(out, aircraft_, files_, namedAgain_);
    return out;
}

std::string ReportBuilder::AircraftStart(std::size_t aircraft) const {
    std::string out;
    AppendAircraftHistory(out, aircraft, aircraft_[aircraft], files_, options_);
    return out;
}

std::string ReportBuilder::FileStart(std::size_t fileIndex) const {
    const DataFileReport& file = files_[fileIndex];
    const std::vector<std::size_t>& order = aircraft_[file.aircraft].files;
    // The id uses the file's place in the aircraft's sorted list, not its place in files_, so it
    // starts from 0 for each aircraft and follows the page order.
    const auto place = std::find(order.begin(), order.end(), fileIndex) - order.begin();
    std::string out = "<article class=\"data-file\" id=\"a" + std::to_string(file.aircraft) +
                      "-file" + std::to_string(place) + "\">\n";
    AppendHeader(out, file);
    AppendFlightsTable(out, file, options_.rowsListed);
    AppendDamage(out, file);
    return out;
}

std::string ReportBuilder::FileEnd() {
    return "</article>\n";
}

std::string ReportBuilder::AircraftEnd() {
    return "</div>\n";
}

std::string ReportBuilder::PageEnd() {
    return "</main></body></html>\n";
}

// Needs the samples of all flights in memory at once. files[i].flights[k] belongs to summaries[k]
// because StartFile adds one report for each file and TakeFlight one summary for each flight, in
// order. Passing over a flight in the first loop would put the wrong samples under a summary.
std::string ReportPage(const std::vector<FileFlights>& files, PageOptions options) {
    ReportBuilder builder(std::move(options));
    for (const FileFlights& file : files) {
        builder.StartFile(file.info);
        for (const FlightSamples& flight : file.flights) builder.TakeFlight(flight);
        builder.FinishFile(file.info);
    }
    builder.Finish();
    std::string page = builder.PageStart();
    for (std::size_t a = 0; a < builder.Aircraft().size(); ++a) {
        page += builder.AircraftStart(a);
        for (std::size_t i : builder.Aircraft()[a].files) {
            page += builder.FileStart(i);
            const std::vector<FlightSummary>& summaries = builder.Files()[i].flights;
            for (std::size_t k = 0; k < summaries.size(); ++k) {
                if (summaries[k].charted) {
                    page += builder.FlightSection(summaries[k], files[i].flights[k]);
                }
            }
            page += ReportBuilder::FileEnd();
        }
        page += ReportBuilder::AircraftEnd();
    }
    return page + ReportBuilder::PageEnd();
}

}  // namespace tarvex::report

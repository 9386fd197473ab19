#include "report/report_page.h"

#include <array>
#include <string_view>

#include "report/number_text.h"
#include "report/svg_chart.h"

namespace tarvex::report {

namespace {

constexpr std::string_view kStyle = R"(
:root{color-scheme:light}
body{font:14px/1.4 system-ui,"Segoe UI",Roboto,"DejaVu Sans",Arial,sans-serif;color:#1d1d1d;margin:0;background:#fff}
main{max-width:1060px;margin:0 auto;padding:14px 20px 40px}
h1{font-size:22px;margin:4px 0 8px}
h2{font-size:17px;margin:26px 0 8px;padding-bottom:3px;border-bottom:2px solid #1f5fa8}
h3{font-size:15px;margin:18px 0 6px}
table{border-collapse:collapse;font-size:13px}
th,td{padding:3px 6px;text-align:right;border-bottom:1px solid #ddd;white-space:nowrap;vertical-align:top}
th{background:#eef2f7;font-weight:600;white-space:normal}
.l{text-align:left}
td.wrap{white-space:normal;min-width:9em}
.scroll{overflow-x:auto}
.item{white-space:nowrap}
.facts td,.facts th{text-align:left;border:none;padding:1px 12px 1px 0;background:none}
.limits td{text-align:center}
td.marked{background:#fde2e2}
.over{color:#a30000;font-weight:700}
td.over{background:#fde2e2}
.mark{font-size:11px}
small{color:#666}
.none{color:#2e7d32}
.damage li{margin:2px 0}
.damage{color:#7a2e00}
.beyond-list{color:#a30000;margin:2px 0 8px}
.charts{display:grid;grid-template-columns:1fr 1fr;gap:10px 20px}
figure{margin:0;break-inside:avoid}
figcaption{font-weight:600;font-size:13px;margin:2px 0 0}
svg.chart{width:100%;height:auto;display:block}
.grid{stroke:#e6e6e6;stroke-width:1}
.frame{fill:none;stroke:#9a9a9a;stroke-width:1}
.tick,.legend{font-size:12px;fill:#444}
.unit{font-size:12px;fill:#222;font-weight:600}
.empty{font-size:12px;fill:#888}
.series{fill:none;stroke-width:1.5;stroke-linejoin:round;stroke-linecap:round}
.limit{stroke:#c62828;stroke-width:1.2;stroke-dasharray:6 3}
.limit-label{font-size:11.5px;fill:#c62828}
.beyond{fill:#e53935;fill-opacity:.2}
a{color:#1f5fa8}
@page{margin:12mm}
@media print{main{max-width:none;padding:0}body{font-size:11px}table{font-size:10px}
 th,td{padding:2px 3px}.scroll{overflow:visible}.flight{break-before:page}h2,h3{break-after:avoid}a{color:inherit;text-decoration:none}}
)";

struct LimitName {
    const char* title;  // as in the flights table
    const char* code;   // as the monitor shows it
    bool tenths;
    bool low;
};

constexpr std::array<LimitName, kAlarmLimitCount> kLimitNames = {{
    {"Volts high", "Vhi", true, false},
    {"Volts low", "Vlo", true, true},
    {"EGT spread", "DIF", false, false},
    {"CHT high", "Chi", false, false},
    {"CHT cooling", "CLD", false, false},
    {"TIT high", "Thi", false, false},
    {"Oil high", "Ohi", false, false},
    {"Oil low", "Olo", false, true},
}};

// Text from the data file is escaped; bytes outside printable ASCII are shown as "?", since
// the file's character set is not the page's.
std::string Escape(std::string_view text) {
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '"') {
            out += "&quot;";
        } else if (u < 32 || u > 126) {
            out += '?';
        } else {
            out += c;
        }
    }
    return out;
}

std::string Degrees(char unit) {
    return std::string("&#176;") + unit;
}

std::string LimitUnit(AlarmLimit limit, char engineUnit) {
    if (limit == kVhi || limit == kVlo) return "V";
    if (limit == kCld) return Degrees(engineUnit) + "/min";
    return Degrees(engineUnit);
}

std::string LimitValue(const DataFileInfo& info, AlarmLimit limit, char engineUnit) {
    return ShownValue(info.alarmLimits[limit], kLimitNames[limit].tenths) + "&#8239;" +
           LimitUnit(limit, engineUnit);
}

// The engine unit the page states the limits in: that of the first flight (the monitor's).
char EngineUnitOf(const DataFileReport& file) {
    for (const FlightSummary& f : file.flights) {
        if (!f.damage.badHeader && !f.damage.endedInsideHeader) return f.engineUnit;
    }
    return 'F';
}

std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string BeyondText(std::size_t samples) {
    return Fixed(MinutesOf(samples), 1) + "&#8239;min <small>(" +
           Plural(samples, "sample", "samples") + ")</small>";
}

std::string DurationText(double hours) {
    return Fixed(hours, 2) + "&#8239;h";
}

std::string FlightAnchor(const FlightSummary& f, std::size_t fileIndex) {
    return "f" + std::to_string(fileIndex) + "-" + std::to_string(f.index);
}

void AppendHeader(std::string& out, const DataFileReport& file) {
    const DataFileInfo& info = file.info;
    const char unit = EngineUnitOf(file);
    out += "<h1>Flight report &#8212; " +
           Escape(info.aircraftId.empty() ? "aircraft not named" : info.aircraftId) +
           "</h1>\n<table class=\"facts\">";
    out += "<tr><th>Monitor</th><td>QDX-" + Escape(info.monitorModel) + " version " +
           Escape(info.monitorVersion) + (info.twinEngine ? " (twin engine)" : "") + "</td></tr>";
    out += "<tr><th>Downloaded</th><td>" +
           DateText2(info.downloadMonth, info.downloadDay, info.downloadYear) + " " +
           HourMinuteText({info.downloadHour, info.downloadMinute, 0}) + "</td></tr>";
    out += "<tr><th>Data file</th><td>" + Escape(info.fileName) + ", " +
           Plural(static_cast<std::size_t>(info.flightsListed), "flight", "flights") +
           " listed</td></tr></table>\n";
    out += "<h3>Alarm limits</h3><table class=\"limits\"><tr>";
    for (const LimitName& name : kLimitNames) {
        out += std::string("<th>") + name.title + " <small>" + name.code + "</small></th>";
    }
    out += "</tr><tr>";
    for (int a = 0; a < kAlarmLimitCount; ++a) {
        out += "<td>" + LimitValue(info, static_cast<AlarmLimit>(a), unit) + "</td>";
    }
    out += "</tr></table>\n";
}

// A peak's text; one beyond its limit is marked (up or down) and says why on hover.
std::string PeakText(const Peak& peak, const std::string& unit, bool tenths, bool withUnit,
                     const DataFileInfo& info, int limit, char engineUnit) {
    if (!peak.present) return "&#8211;";
    std::string text = ShownValue(peak.raw, tenths) + (withUnit ? "&#8239;" + unit : "");
    if (peak.cylinder > 0) text += " <small>cyl " + std::to_string(peak.cylinder) + "</small>";
    if (limit < 0 || !PeakBeyond(peak, static_cast<AlarmLimit>(limit), info.alarmLimits)) {
        return text;
    }
    const LimitName& name = kLimitNames[static_cast<std::size_t>(limit)];
    return std::string("<span class=\"over\" title=\"beyond the ") + name.title + " limit " +
           LimitValue(info, static_cast<AlarmLimit>(limit), engineUnit) +
           "\"><span class=\"mark\">" + (name.low ? "&#9660;" : "&#9650;") + "</span> " + text +
           "</span>";
}

std::string Cell(const std::string& text, const std::string& attributes = "") {
    const bool beyond = text.find("class=\"over\"") != std::string::npos;
    return "<td" + attributes + (beyond ? " class=\"marked\"" : "") + ">" + text + "</td>";
}

std::string BeyondCell(const std::array<std::size_t, kAlarmLimitCount>& counts) {
    std::string text;
    for (int a = 0; a < kAlarmLimitCount; ++a) {
        if (counts[a] == 0) continue;
        if (!text.empty()) text += "<br>";
        text += "<span class=\"item\">" + std::string(kLimitNames[a].title) + " " +
                BeyondText(counts[a]) + "</span>";
    }
    if (text.empty()) return "<td class=\"l wrap none\">none</td>";
    return "<td class=\"l wrap over\">" + text + "</td>";
}

// The TIT column is left out of a file none of whose flights recorded TIT.
bool HasTit(const DataFileReport& file) {
    for (const FlightSummary& f : file.flights) {
        for (const EngineStatistics& e : f.stats.engines) {
            if (e.titHigh.present) return true;
        }
    }
    return false;
}

const char* EngineName(EngineSide side) {
    return side == EngineSide::kLeft ? "left" : side == EngineSide::kRight ? "right" : "";
}

void AppendFlightRows(std::string& out, const DataFileReport& file, const FlightSummary& f,
                      std::size_t fileIndex) {
    const DataFileInfo& info = file.info;
    const std::string deg = Degrees(f.engineUnit);
    const std::size_t rows = f.stats.engines.size();
    const std::string span = rows > 1 ? " rowspan=\"" + std::to_string(rows) + "\"" : "";
    for (std::size_t r = 0; r < rows; ++r) {
        const EngineStatistics& e = f.stats.engines[r];
        out += "<tr>";
        if (r == 0) {
            out += "<td" + span + "><a href=\"#" + FlightAnchor(f, fileIndex) + "\">" +
                   std::to_string(f.number) + "</a>";
            if (f.damage.Any()) out += " <small>damaged</small>";
            out += "</td><td" + span + ">";
            out += DateText2(f.month, f.day, f.year) + " " + HourMinuteText(f.start);
            out += "</td><td" + span + ">";
            out += DurationText(f.durationHours) + "</td>";
        }
        if (info.twinEngine) out += std::string("<td class=\"l\">") + EngineName(e.side) + "</td>";
        const char unit = f.engineUnit;
        out += Cell(PeakText(e.egtHigh, deg, false, true, info, -1, unit));
        out += Cell(PeakText(e.chtHigh, deg, false, true, info, kChi, unit));
        if (HasTit(file)) out += Cell(PeakText(e.titHigh, deg, false, true, info, kThi, unit));
        out += Cell(PeakText(e.oilHigh, deg, false, true, info, kOhi, unit));
        if (r == 0) {
            out += Cell(PeakText(f.stats.voltsLow, "V", true, false, info, kVlo, unit) + "&#8211;" +
                            PeakText(f.stats.voltsHigh, "V", true, true, info, kVhi, unit),
                        span);
        }
        out += Cell(PeakText(e.spreadHigh, deg, false, true, info, kDif, unit));
        out += Cell(PeakText(e.coolingFastest, deg + "/min", false, true, info, kCld, unit));
        // The engine's own counts; the aircraft's voltage counts go with the first engine.
        std::array<std::size_t, kAlarmLimitCount> counts = e.samplesBeyond;
        counts[kVhi] = r == 0 ? f.stats.samplesBeyond[kVhi] : 0;
        counts[kVlo] = r == 0 ? f.stats.samplesBeyond[kVlo] : 0;
        out += BeyondCell(counts);
        out += "</tr>\n";
    }
}

void AppendFlightsTable(std::string& out, const DataFileReport& file, std::size_t fileIndex) {
    out += "<h2>Flights</h2>\n";
    out +=
        "<div class=\"scroll\"><table "
        "class=\"flights\"><tr><th>Flight</th><th>Start</th><th>Duration</th>";
    if (file.info.twinEngine) out += "<th class=\"l\">Engine</th>";
    out += "<th>EGT max</th><th>CHT max</th>";
    if (HasTit(file)) out += "<th>TIT max</th>";
    out +=
        "<th>Oil max</th><th>Volts min&#8211;max</th><th>EGT spread</th><th>CHT cooling</th><th "
        "class=\"l\">Beyond "
        "limits</th></tr>\n";
    for (const FlightSummary& f : file.flights) {
        if (f.sampleCount == 0) continue;
        AppendFlightRows(out, file, f, fileIndex);
    }
    out += "</table></div>\n";
}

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
    return texts;
}

std::string FlightName(const FlightSummary& f) {
    if (f.damage.badHeader || f.damage.endedInsideHeader) {
        return "Flight listed " + std::to_string(f.index + 1) + " (number unknown)";
    }
    return "Flight " + std::to_string(f.number);
}

void AppendDamage(std::string& out, const DataFileReport& file) {
    std::string items;
    const DataFileInfo& info = file.info;
    if (info.headerIncomplete)
        items += "<li>The data file ends before its header does: no flights.</li>";
    if (info.badHeaderLines > 0) {
        items +=
            "<li>" +
            Plural(static_cast<std::size_t>(info.badHeaderLines), "header line", "header lines") +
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

void AppendBeyondList(std::string& out, const FlightSummary& f, const DataFileInfo& info) {
    std::string text;
    for (int a = 0; a < kAlarmLimitCount; ++a) {
        if (f.stats.samplesBeyond[a] == 0) continue;
        if (!text.empty()) text += "; ";
        text += std::string(kLimitNames[a].title) + " (" +
                LimitValue(info, static_cast<AlarmLimit>(a), f.engineUnit) + ") " +
                BeyondText(f.stats.samplesBeyond[a]);
    }
    if (!text.empty()) out += "<p class=\"beyond-list\">Beyond limits: " + text + "</p>\n";
}

void AppendFlightSection(std::string& out, const DataFileReport& file, const FlightSummary& f,
                         std::size_t fileIndex) {
    if (f.sampleCount == 0) return;
    out += "<section class=\"flight\" id=\"" + FlightAnchor(f, fileIndex) + "\"><h2>" +
           FlightName(f) + " &#183; " + DateText2(f.month, f.day, f.year) + " " +
           ClockText(f.start) + " &#183; " + DurationText(f.durationHours) + " <small>(" +
           Plural(f.sampleCount, "sample", "samples") + ")</small></h2>\n";
    AppendBeyondList(out, f, file.info);
    out += "<div class=\"charts\">\n";
    for (const Chart& chart : f.charts) {
        out += "<figure><figcaption>" + chart.title + "</figcaption>";
        AppendChartSvg(out, chart);
        out += "</figure>\n";
    }
    out += "</div></section>\n";
}

std::string PageTitle(const std::vector<DataFileReport>& files) {
    std::string title = "Flight report";
    for (const DataFileReport& file : files) {
        title += (&file == &files.front() ? " &#8212; " : ", ") + Escape(file.info.aircraftId) +
                 " " + Escape(file.info.fileName);
    }
    return title;
}

}  // namespace

FlightSummary SummariseFlight(const FlightSamples& flight, const DataFileInfo& file) {
    FlightSummary s;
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
    s.stats = ComputeFlightStatistics(flight, file.alarmLimits);
    s.charts = BuildFlightCharts(flight, file.alarmLimits, file.fuelUnit);
    return s;
}

std::string ReportPage(const std::vector<DataFileReport>& files) {
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width\"><title>" +
        PageTitle(files) + "</title><style>";
    out += kStyle;
    out += "</style></head><body><main>\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        const DataFileReport& file = files[i];
        out += "<article class=\"data-file\">\n";
        AppendHeader(out, file);
        AppendFlightsTable(out, file, i);
        AppendDamage(out, file);
        for (const FlightSummary& f : file.flights) AppendFlightSection(out, file, f, i);
        out += "</article>\n";
    }
    out += "</main></body></html>\n";
    return out;
}

}  // namespace tarvex::report

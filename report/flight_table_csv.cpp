/*
 * Turns a data file's flight summaries into CSV text: one heading line, and a row for each engine
 * of each flight that has samples. Heading and rows are built apart and share no table of columns,
 * so the order of the appends in FlightTableCsvHeading must agree, field by field, with those in
 * Row, CruiseFields and LeanFields. A peak or mean that is not present becomes an empty field,
 * which keeps the columns aligned without passing for a reading of zero.
 */
#include "report/flight_table_csv.h"

#include "decoding/csv_line.h"
#include "report/number_text.h"
#include "report/page_text.h"

namespace tarvex::report {

namespace {

// Doubles each quote inside the text: a"b becomes "a""b". Commas and line breaks need nothing
// more, as they stand between the outer quotes.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

// Writes the raw reading, not the value, so the caller has to say whether it counts tenths.
std::string PeakField(const Peak& peak, bool tenths) {
    return peak.present ? ShownValue(peak.raw, tenths) : "";
}

// Cylinders count from 1; a 0 belongs to no cylinder and leaves the field empty.
std::string CylinderField(const Peak& peak) {
    return peak.present && peak.cylinder > 0 ? std::to_string(peak.cylinder) : "";
}

const char* SideName(EngineSide side) {
    return side == EngineSide::kLeft ? "left" : side == EngineSide::kRight ? "right" : "";
}

std::string MeanField(const MeanValue& mean, int decimals) {
    return mean.present ? Fixed(mean.value, decimals) : "";
}

// The cruise's length and the engine's means over it; a flight without a cruise has its
// minutes (0) and no means.
std::string CruiseFields(const FlightSummary& f, const CruiseValues& v) {
    // Each field brings the comma before it, so the result is appended to a row as it is. With 100
    // cruise samples of 301 this is 100 x 6 / 60 = 10.0 minutes; with all 301 it is held to the
    // 300 intervals, 30.0.
    std::string out = "," + Fixed(MinutesOf(f.stats.cruiseSamples, f.sampleCount), 1);
    for (const MeanValue& m : v.cht) out += "," + MeanField(m, 1);
    for (const MeanValue& m : v.egt) out += "," + MeanField(m, 1);
    return out + "," + MeanField(v.oil, 1) + "," + MeanField(v.oilPressure, 1) + "," +
           MeanField(v.fuelFlow, 2) + "," + MeanField(v.rpm, 0) + "," + MeanField(v.map, 2);
}

// Separated by spaces, so that the list stays one field: 3, 1 and 5 give "3 1 5".
std::string Numbers(const std::vector<int>& numbers) {
    std::string out;
    for (const int n : numbers) out += (out.empty() ? "" : " ") + std::to_string(n);
    return out;
}

// The lean test: the peak order, the spread (with two clear peaks or more) and the cylinders
// without a clear peak; all empty without a sweep.
std::string LeanFields(const LeanTest& lean) {
    // Three commas are three empty fields, as many as the found case below writes.
    if (!lean.found) return ",,,";
    const std::vector<int> order = lean.Order();
    // Spread() returns 0 for fewer than two clear peaks, which would read as cylinders peaking
    // together; the field is left empty instead.
    return "," + Quoted(Numbers(order)) + "," + (order.size() >= 2 ? Fixed(lean.Spread(), 2) : "") +
           "," + Quoted(Numbers(lean.Unclear()));
}

std::string NotesField(const FlightSummary& f) {
    std::string text;
    for (const FlightNote& note : f.notes) text += (text.empty() ? "" : " | ") + note.text;
    return Quoted(text);
}

// The flight's own fields are repeated on the row of each engine. all must be the list that
// f.usedFile is an index into.
std::string Row(const DataFileReport& file, const FlightSummary& f, const EngineStatistics& e,
                bool first, const std::vector<DataFileReport>& all) {
    // value has the tenths divided out, so it differs from raw just when raw counted tenths: raw
    // 123 with value 12.3 is written 12.3, raw 45 with value 45 is written 45. A raw 0 is equal
    // either way and is written whole.
    const bool tenthsFuel = e.fuelUsed.present && e.fuelUsed.value != e.fuelUsed.raw;
    std::string row = Quoted(file.AircraftName()) + "," + Quoted(file.info.fileName) + "," +
                      std::to_string(f.number) + "," + Quoted(DateText(f.month, f.day, f.year)) +
                      "," + Quoted(ClockText(f.start)) + "," + Fixed(f.durationHours, 3) + "," +
                      std::to_string(f.sampleCount) + "," + Quoted(SideName(e.side)) + "," +
                      Quoted(std::string(1, f.engineUnit));
    row += "," + PeakField(e.egtHigh, false) + "," + CylinderField(e.egtHigh);
    row += "," + PeakField(e.chtHigh, false) + "," + CylinderField(e.chtHigh);
    // Always kMaxCylinders fields each, however many cylinders the engine has. CHT comes before
    // EGT here, the reverse of the two maxima above.
    for (const Peak& p : e.chtByCylinder) row += "," + PeakField(p, false);
    for (const Peak& p : e.egtByCylinder) row += "," + PeakField(p, false);
    row += "," + PeakField(e.titHigh, false) + "," + PeakField(e.oilLow, false) + "," +
           PeakField(e.oilHigh, false) + "," + PeakField(e.oilPressureLow, false) + "," +
           PeakField(e.cdtHigh, false) + "," + PeakField(e.iatHigh, false);
    // The aircraft's voltage goes on the first engine's row only.
    row += "," + (first ? PeakField(f.stats.voltsLow, true) : "") + "," +
           (first ? PeakField(f.stats.voltsHigh, true) : "");
    row += "," + PeakField(e.spreadHigh, false) + "," + PeakField(e.coolingFastest, false) + "," +
           (e.fuelUsed.present
                ? (tenthsFuel ? Fixed(e.fuelUsed.value, 1) : PeakField(e.fuelUsed, false))
                : "");
    row += CruiseFields(f, e.cruise);
    row += LeanFields(e.lean);
    for (int a = 0; a < kAlarmLimitCount; ++a) {
        const bool aircraft = a == kVhi || a == kVlo;
        // The two voltage limits are counted for the aircraft; an engine's own array does not
        // cover them.
        std::size_t n = aircraft ? f.stats.samplesBeyond[static_cast<std::size_t>(a)]
                                 : e.samplesBeyond[static_cast<std::size_t>(a)];
        // A twin's second row gets 0, so that adding up the column counts the aircraft's samples
        // once.
        if (aircraft && !first) n = 0;
        // A flight that was not judged gets an empty field, not a 0 that would say no limit was
        // crossed.
        row += "," + (f.judged ? std::to_string(n) : std::string());
    }
    row += std::string(",") + (f.damage.Any() ? "1" : "0") + "," + (f.CutShort() ? "1" : "0") +
           "," +
           Quoted(f.usedFile >= 0 ? all[static_cast<std::size_t>(f.usedFile)].info.fileName : "") +
           "," + NotesField(f) + "\r\n";
    return row;
}

}  // namespace

std::string FlightTableCsvHeading() {
    std::string h =
        "\"aircraft\",\"file\",\"flight\",\"date\",\"start\",\"hours\",\"samples\",\"engine\","
        "\"unit\","
        "\"egt_max\",\"egt_max_cyl\",\"cht_max\",\"cht_max_cyl\"";
    for (int c = 1; c <= kMaxCylinders; ++c) h += ",\"cht" + std::to_string(c) + "_max\"";
    for (int c = 1; c <= kMaxCylinders; ++c) h += ",\"egt" + std::to_string(c) + "_max\"";
    h += ",\"tit_max\",\"oil_min\",\"oil_max\",\"oil_pressure_min\",\"cdt_max\",\"iat_max\","
         "\"volts_min\",\"volts_max\",\"egt_spread_max\",\"cht_cooling_max\",\"fuel_used\"";
    h += ",\"cruise_minutes\"";
    for (int c = 1; c <= kCruiseCylinders; ++c) h += ",\"cruise_cht" + std::to_string(c) + "\"";
    for (int c = 1; c <= kCruiseCylinders; ++c) h += ",\"cruise_egt" + std::to_string(c) + "\"";
    h += ",\"cruise_oil\",\"cruise_oil_pressure\",\"cruise_ff\",\"cruise_rpm\",\"cruise_map\"";
    h += ",\"lean_peak_order\",\"lean_spread\",\"lean_no_clear_peak\"";
    // Row writes these counts by limit index, so kLimitNames must list the limits in that same
    // order.
    for (const LimitName& name : kLimitNames)
        h += ",\"samples_beyond_" + std::string(name.code) + "\"";
    h += ",\"damaged\",\"cut_short\",\"copy_used_from\",\"notes\"\r\n";
    return h;
}

std::string FlightTableCsvRows(const DataFileReport& file, const std::vector<DataFileReport>& all) {
    std::string rows;
    for (const FlightSummary& f : file.flights) {
        if (!f.HasSamples()) continue;
        for (const EngineStatistics& e : f.stats.engines) {
            // The first engine is known by its address, so e must stay a reference into the
            // vector; a copy would never match.
            rows += Row(file, f, e, &e == &f.stats.engines.front(), all);
        }
    }
    return rows;
}

}  // namespace tarvex::report

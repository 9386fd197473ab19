// The phases shaded behind a flight's charts, and what an aircraft's history makes of its
// cruises: the cruise charts across the flights, a flight standing out from the ones before
// it, and flights in another unit. The expected figures come from how the flights were made.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "built_flight.h"
#include "report/cruise_standouts.h"
#include "report/cruise_trends.h"
#include "report/flight_table_csv.h"
#include "report/number_text.h"
#include "report/report_page.h"

namespace tarvex::report {
namespace {

using testing::BuiltFlight;
using testing::Row;

// A stretch flown at one power setting.
struct Stretch {
    int samples;
    int rpm, map, cht;  // map in tenths
};

// Columns E1, C1, OIL, OILP, RPM, MAP and FF; each sample wobbles a little (under 2 % of RPM and
// MAP), the CHT is steady through each stretch.
FlightSamples PoweredFlight(const std::vector<Stretch>& stretches, int number, int day) {
    std::vector<Row> rows;
    int wobble = 0;
    for (const Stretch& st : stretches) {
        for (int i = 0; i < st.samples; ++i, ++wobble) {
            const int w = wobble % 3 - 1;
            rows.push_back({1400 + 10 * w, st.cht, 180, 60, st.rpm + 30 * w, st.map + 3 * w, 100});
        }
    }
    FlightSamples flight = BuiltFlight(
        {{"E1", 2}, {"C1", 11}, {"OIL", 20}, {"OILP", 29}, {"RPM", 26}, {"MAP", 30}, {"FF", 27}},
        rows);
    flight.number = number;
    flight.day = day;
    flight.start = {10, 0, 0};
    flight.bytesHash = static_cast<std::uint64_t>(number);
    return flight;
}

DataFileInfo FileInfo(const char* name) {
    DataFileInfo info;
    info.fileName = name;
    info.aircraftId = "N4711K";
    info.alarmLimits = testing::kLimits;
    return info;
}

// The page's text from the first `start` on, up to the next `end`.
std::string Part(const std::string& page, const std::string& start, const std::string& end) {
    const std::size_t at = page.find(start);
    if (at == std::string::npos) return {};
    return page.substr(at, page.find(end, at) - at);
}

std::vector<std::string> Svgs(const std::string& html) {
    std::vector<std::string> out;
    for (std::size_t at = html.find("<svg"); at != std::string::npos;
         at = html.find("<svg", at + 1))
        out.push_back(html.substr(at, html.find("</svg>", at) - at));
    return out;
}

struct ShadedSpan {
    std::string phase;
    double x, width;
};

std::vector<ShadedSpan> PhaseRects(const std::string& svg) {
    std::vector<ShadedSpan> out;
    const std::regex rect(
        R"re(<rect class="ph-([a-z]+)" x="([-0-9.]+)" y="[-0-9.]+" width="([-0-9.]+)")re");
    for (std::sregex_iterator m(svg.begin(), svg.end(), rect), end; m != end; ++m)
        out.push_back({(*m)[1], std::stod((*m)[2]), std::stod((*m)[3])});
    return out;
}

// Where the chart's own time axis puts a moment (seconds after 10:00:00), from two of its
// clock ticks.
double XOfSeconds(const std::string& svg, double seconds) {
    const std::regex tick(
        R"re(<text class="tick" x="([-0-9.]+)" y="[-0-9.]+" text-anchor="middle">(\d\d):(\d\d)</text>)re");
    std::vector<std::pair<double, double>> ticks;  // seconds, x
    for (std::sregex_iterator m(svg.begin(), svg.end(), tick), end; m != end; ++m) {
        const double at = (std::stoi((*m)[2]) - 10) * 3600.0 + std::stoi((*m)[3]) * 60.0;
        ticks.emplace_back(at, std::stod((*m)[1]));
    }
    if (ticks.size() < 2) {
        ADD_FAILURE() << "fewer than two clock ticks";
        return 0;
    }
    const auto [t0, x0] = ticks.front();
    const auto [t1, x1] = ticks.back();
    return x0 + (seconds - t0) * (x1 - x0) / (t1 - t0);
}

// Ground 1 minute, take-off and climb 3, cruise 10 (its CHT beyond the 415 limit for a
// while), descent 2, ground 1: the phases change at 10:01, 10:04, 10:14 and 10:16.
TEST(PhaseShading, EachChartShadesTheFlightsPhasesFromTheirStartToTheNextOnes) {
    const FlightSamples phased = PoweredFlight({{10, 1000, 120, 300},
                                                {30, 2700, 285, 390},
                                                {50, 2400, 235, 380},
                                                {10, 2400, 235, 430},
                                                {40, 2400, 235, 380},
                                                {20, 2100, 180, 330},
                                                {10, 900, 110, 300}},
                                               7, 15);
    // Four minutes steady is too short for a cruise.
    const FlightSamples noCruise =
        PoweredFlight({{20, 2700, 285, 390}, {40, 2400, 235, 380}, {20, 2100, 180, 330}}, 8, 16);
    const std::string page = ReportPage({{FileInfo("R030316.DAT"), {phased, noCruise}}});

    const std::string section = Part(page, "id=\"a0-f7-", "</section>");
    const std::vector<std::string> charts = Svgs(section);
    ASSERT_EQ(charts.size(), 7U);  // EGT, CHT, oil, oil pressure, RPM, MAP, fuel flow
    for (const std::string& svg : charts) {
        const std::vector<ShadedSpan> rects = PhaseRects(svg);
        ASSERT_EQ(rects.size(), 3U);
        const double bounds[] = {60, 240, 840, 960};
        const char* names[] = {"climb", "cruise", "descent"};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(rects[i].phase, names[i]);
            EXPECT_NEAR(rects[i].x, XOfSeconds(svg, bounds[i]), 0.11) << names[i];
            EXPECT_NEAR(rects[i].x + rects[i].width, XOfSeconds(svg, bounds[i + 1]), 0.16)
                << names[i];
        }
    }
    // The red zone beyond the CHT limit lies over the phases' shades.
    const std::string& cht = charts[1];
    ASSERT_NE(cht.find("class=\"beyond\""), std::string::npos);
    EXPECT_GT(cht.find("class=\"beyond\""), cht.rfind("class=\"ph-"));
    EXPECT_NE(section.find("take-off and climb"), std::string::npos);
    EXPECT_EQ(section.find("No cruise"), std::string::npos);

    const std::string other = Part(page, "id=\"a0-f8-", "</section>");
    EXPECT_NE(other.find("<b>No cruise</b> in this flight"), std::string::npos);
    for (const std::string& svg : Svgs(other)) {
        const std::vector<ShadedSpan> rects = PhaseRects(svg);
        ASSERT_EQ(rects.size(), 2U);
        EXPECT_EQ(rects[0].phase, "climb");
        EXPECT_EQ(rects[1].phase, "descent");
    }
}

// Climb 2 minutes, cruise 10 at a CHT of `cruiseCht` (its peak 20 above, in the climb),
// descent 2 (50 below); or, without a cruise, climb and descent about a four-minute steady stretch.
FlightSamples CruiseFlight(int number, int day, int cruiseCht, bool cruise = true) {
    if (!cruise) {
        return PoweredFlight({{20, 2700, 285, cruiseCht + 20},
                              {40, 2400, 235, cruiseCht},
                              {20, 2100, 180, cruiseCht - 50}},
                             number, day);
    }
    return PoweredFlight({{20, 2700, 285, cruiseCht + 20},
                          {100, 2400, 235, cruiseCht},
                          {20, 2100, 180, cruiseCht - 50}},
                         number, day);
}

// The value at each of a history chart's points, read off its own value axis (the grid
// lines and their tick labels), and the points' x.
struct ChartPointRead {
    double x, value;
};

std::vector<ChartPointRead> SeriesPoints(const std::string& svg) {
    const std::regex grid(
        R"re(<line class="grid" x1="48" x2="446" y1="([-0-9.]+)" y2="[-0-9.]+"/><text class="tick" x="44" y="[-0-9.]+" text-anchor="end">([-0-9.]+)</text>)re");
    std::vector<std::pair<double, double>> ticks;  // y, value
    for (std::sregex_iterator m(svg.begin(), svg.end(), grid), end; m != end; ++m)
        ticks.emplace_back(std::stod((*m)[1]), std::stod((*m)[2]));
    std::smatch path;
    if (ticks.size() < 2 ||
        !std::regex_search(svg, path, std::regex(R"re(<path class="series"[^>]* d="([^"]*)")re"))) {
        ADD_FAILURE() << "no value axis or no line";
        return {};
    }
    const auto [y0, v0] = ticks.front();
    const auto [y1, v1] = ticks.back();
    // "M x y" then relative steps "l dx dy dx dy ...".
    std::string d = path[1];
    for (char& c : d) c = (c == 'M' || c == 'l') ? ' ' : c;
    std::stringstream in(d);
    std::vector<ChartPointRead> points;
    double x = 0, y = 0, dx = 0, dy = 0;
    in >> x >> y;
    points.push_back({x, v0 + (y - y0) * (v1 - v0) / (y1 - y0)});
    while (in >> dx >> dy) {
        x += dx;
        y += dy;
        points.push_back({x, v0 + (y - y0) * (v1 - v0) / (y1 - y0)});
    }
    return points;
}

std::string FigureOf(const std::string& page, const std::string& caption) {
    return Part(page, "<figcaption>" + caption + "</figcaption>", "</svg>");
}

// Three flights, the middle one without a cruise: the cruise chart joins the first and the
// last at their cruise CHT, the peak chart has all three.
TEST(CruiseHistory, ChartsEachFlightsCruiseAgainstItsDateAndLeavesOutFlightsWithoutOne) {
    const std::string page = ReportPage(
        {{FileInfo("R030317.DAT"),
          {CruiseFlight(1, 15, 380), CruiseFlight(2, 16, 385, false), CruiseFlight(3, 17, 390)}}});
    const std::vector<ChartPointRead> cruise =
        SeriesPoints(FigureOf(page, "Cruise CHT by cylinder"));
    ASSERT_EQ(cruise.size(), 2U);
    EXPECT_NEAR(cruise[0].value, 380, 0.5);
    EXPECT_NEAR(cruise[1].value, 390, 0.5);
    const std::vector<ChartPointRead> peak = SeriesPoints(FigureOf(page, "Peak CHT by cylinder"));
    ASSERT_EQ(peak.size(), 3U);
    EXPECT_NEAR(peak[0].value, 400, 0.5);
    EXPECT_NEAR(peak[1].value, 405, 0.5);
    EXPECT_NEAR(peak[2].value, 410, 0.5);
    // The same date axis: the first and last flights at the same x in both.
    EXPECT_NEAR(cruise[0].x, peak[0].x, 0.5);
    EXPECT_NEAR(cruise[1].x, peak[2].x, 0.5);
    for (const char* caption :
         {"Cruise EGT by cylinder", "Cruise oil temperature", "Cruise oil pressure"}) {
        EXPECT_NE(page.find(std::string("<figcaption>") + caption), std::string::npos) << caption;
    }
    EXPECT_NE(page.find("1 flight without a cruise is left out of the cruise charts."),
              std::string::npos);
}

// Two flights in F and a later one in C (a monitor set over): the history is in F, the C
// flight's cruise CHT of 200 C drawn at 392 F and its peak of 220 C at 428 F; the table file
// keeps the flight's own values and unit.
TEST(CruiseHistory, FlightsInAnotherUnitAreChartedInTheMostCommonOneConverted) {
    FlightSamples celsius = CruiseFlight(3, 17, 200);
    celsius.engineUnit = 'C';
    const std::vector<FileFlights> files = {
        {FileInfo("R030316.DAT"), {CruiseFlight(1, 15, 380), CruiseFlight(2, 16, 390)}},
        {FileInfo("R030317.DAT"), {celsius}}};
    const std::string page = ReportPage(files);
    const std::vector<ChartPointRead> cruise =
        SeriesPoints(FigureOf(page, "Cruise CHT by cylinder"));
    ASSERT_EQ(cruise.size(), 3U);
    EXPECT_NEAR(cruise[2].value, 392, 0.5);
    const std::vector<ChartPointRead> peak = SeriesPoints(FigureOf(page, "Peak CHT by cylinder"));
    ASSERT_EQ(peak.size(), 3U);
    EXPECT_NEAR(peak[2].value, 428, 0.5);
    EXPECT_NE(FigureOf(page, "Cruise CHT by cylinder").find(">&#176;F</text>"), std::string::npos);
    EXPECT_NE(page.find("1 flight recorded in &#176;C is shown in &#176;F, converted."),
              std::string::npos);
    // The trend rule is stated in F (0.5 F a flight), not in the last flight's C.
    EXPECT_NE(page.find("beyond " + Fixed(kChtTrendPerFlightF, 1) + " \u00B0F or"),
              std::string::npos);

    ReportBuilder builder;
    for (const FileFlights& file : files) {
        builder.StartFile(file.info);
        for (const FlightSamples& f : file.flights) builder.TakeFlight(f);
        builder.FinishFile(file.info);
    }
    builder.Finish();
    const std::string row = FlightTableCsvRows(builder.Files()[1], builder.Files());
    EXPECT_NE(row.find(",\"C\","), std::string::npos) << row;
    EXPECT_NE(row.find(",200.0,"), std::string::npos) << row;
}

FlightSamples FuelFlight(int number, int day, int usedTenths) {
    FlightSamples f = BuiltFlight({{"E1", 2}, {"FUSD", 27}}, {{1400, 0}, {1400, usedTenths}});
    f.number = number;
    f.day = day;
    f.bytesHash = static_cast<std::uint64_t>(number);
    return f;
}

// Two flights of 10.0 gal in GPH files and one of 37.9 l in an LPH file: the totals are in
// gallons, 30.0 of them, where adding the numbers would make 57.9.
TEST(CruiseHistory, FuelInAnotherUnitIsTotalledInTheMostCommonOneConverted) {
    DataFileInfo litres = FileInfo("R030317.DAT");
    litres.fuelUnit = "LPH";
    const std::string page =
        ReportPage({{FileInfo("R030315.DAT"), {FuelFlight(1, 15, 100), FuelFlight(2, 16, 100)}},
                    {litres, {FuelFlight(3, 17, 379)}}});
    const std::string totals = Part(page, "<table class=\"totals\"", "</table>");
    EXPECT_NE(totals.find("<b>All files</b>"), std::string::npos);
    EXPECT_NE(totals.find("30.0&#8239;gal"), std::string::npos) << totals;
    EXPECT_NE(page.find("The fuel of 1 flight recorded in LPH is shown in gal, converted."),
              std::string::npos);
}

// Flights with cylinders 1-4 at a cruise CHT of 380 to 384 (four of each: median 382, median
// absolute deviation 1), then one with cyl 4 at 412 (30 above) and cyl 3 at 401 (19 above,
// within the 20 F floor).
std::vector<FlightSummary> CruiseSummaries(std::size_t previous, char unit = 'F') {
    std::vector<FlightSummary> flights(previous + 1);
    for (std::size_t i = 0; i < flights.size(); ++i) {
        FlightSummary& f = flights[i];
        f.engineUnit = unit;
        f.stats.cruiseSamples = 100;
        f.stats.engines.resize(1);
        for (std::size_t c = 0; c < 4; ++c)
            f.stats.engines[0].cruise.cht[c] = {true, 380.0 + static_cast<double>(i % 5)};
        f.stats.engines[0].cruise.oilPressure = {true, 60.0 + static_cast<double>(i % 3)};
    }
    CruiseValues& last = flights.back().stats.engines[0].cruise;
    last.cht[3].value = 412;
    last.cht[2].value = 401;
    return flights;
}

std::vector<std::string> StandOutTexts(const std::vector<FlightSummary>& flights, char unit) {
    std::vector<const FlightSummary*> in;
    for (const FlightSummary& f : flights) in.push_back(&f);
    std::vector<std::string> out;
    for (const std::vector<FlightNote>& notes : CruiseStandOuts(in, unit)) {
        for (const FlightNote& n : notes) out.push_back(n.text);
    }
    return out;
}

TEST(CruiseStandOuts, NotesTheHotCylinderAgainstThePreviousFlightsAndNothingElse) {
    EXPECT_EQ(StandOutTexts(CruiseSummaries(20), 'F'),
              std::vector<std::string>{"cyl 4 cruise CHT 412 \u00B0F, 30 \u00B0F above its "
                                       "median of the previous 20 flights (382 \u00B0F)"});
    // Thirty flights before: still the last 20 only (the same median).
    EXPECT_EQ(StandOutTexts(CruiseSummaries(30), 'F').size(), 1U);
    // Too few flights before to know the usual.
    EXPECT_TRUE(StandOutTexts(CruiseSummaries(kStandOutFewestFlights - 1), 'F').empty());
    // A damaged flight is not judged.
    std::vector<FlightSummary> damaged = CruiseSummaries(20);
    damaged.back().judged = false;
    EXPECT_TRUE(StandOutTexts(damaged, 'F').empty());
    // The same flights in C compared in F: 412 C is far from its 382 C usual, in F too.
    const std::vector<std::string> inF = StandOutTexts(CruiseSummaries(20, 'C'), 'F');
    ASSERT_EQ(inF.size(), 2U);
    EXPECT_EQ(inF[0],
              "cyl 3 cruise CHT 754 \u00B0F, 34 \u00B0F above its median of the previous "
              "20 flights (720 \u00B0F)");
}

// Oil pressures spread wide enough that three median absolute deviations, not the 5 psi
// floor, decide: the notes on the last flight.
std::vector<std::string> PressureStandOuts(const std::vector<double>& pressures) {
    std::vector<FlightSummary> flights(pressures.size());
    for (std::size_t i = 0; i < flights.size(); ++i) {
        flights[i].stats.cruiseSamples = 100;
        flights[i].stats.engines.resize(1);
        flights[i].stats.engines[0].cruise.oilPressure = {true, pressures[i]};
    }
    std::vector<const FlightSummary*> in;
    for (const FlightSummary& f : flights) in.push_back(&f);
    const std::vector<std::vector<FlightNote>> notes = CruiseStandOuts(in, 'F');
    std::vector<std::string> out;
    for (const FlightNote& n : notes.back()) out.push_back(n.text);
    return out;
}

TEST(CruiseStandOuts, TheSpreadIsTheMedianDistanceFromTheMedian) {
    // Ten before, median 59; distances 1 1 3 3 5 5 7 7 9 9, their median 5: 15 psi allowed.
    const std::vector<double> even = {68, 50, 66, 52, 64, 54, 62, 56, 60, 58};
    auto with = [](std::vector<double> v, double last) {
        v.push_back(last);
        return v;
    };
    EXPECT_EQ(PressureStandOuts(with(even, 74.5)),
              std::vector<std::string>{"cruise oil pressure 74.5 psi, 15.5 psi above its "
                                       "median of the previous 10 flights (59.0 psi)"});
    EXPECT_TRUE(PressureStandOuts(with(even, 73.5)).empty());
    EXPECT_TRUE(PressureStandOuts(with(even, 44.5)).empty());
    // Eleven before (a 59 more): median 59, distances 0 1 1 3 3 5 5 7 7 9 9, their median 5.
    std::vector<double> odd = even;
    odd.insert(odd.begin() + 3, 59);
    EXPECT_EQ(PressureStandOuts(with(odd, 43.5)).size(), 1U);
    EXPECT_TRUE(PressureStandOuts(with(odd, 44.5)).empty());
    // Thirty before: the ten oldest (all 100) are no longer counted, the last twenty are the
    // even ten twice: median 59, spread 5.
    std::vector<double> thirty(10, 100.0);
    thirty.insert(thirty.end(), even.begin(), even.end());
    thirty.insert(thirty.end(), even.begin(), even.end());
    EXPECT_EQ(PressureStandOuts(with(thirty, 74.5)),
              std::vector<std::string>{"cruise oil pressure 74.5 psi, 15.5 psi above its "
                                       "median of the previous 20 flights (59.0 psi)"});
    EXPECT_TRUE(PressureStandOuts(with(thirty, 73.5)).empty());
}

TEST(CruiseStandOuts, TheRulesInWordsAreTheRulesInTheCode) {
    const std::string rules = CruiseStandOutRulesText('F');
    EXPECT_NE(rules.find("previous " + std::to_string(kStandOutFlights) + " flights"),
              std::string::npos);
    EXPECT_NE(rules.find("at least " + std::to_string(kStandOutFewestFlights)), std::string::npos);
    EXPECT_NE(rules.find(Fixed(kStandOutSpreads, 0) + " times their median absolute deviation"),
              std::string::npos);
    EXPECT_NE(rules.find(Fixed(kStandOutChtFloorF, 0) + " \u00B0F for a CHT"), std::string::npos);
    EXPECT_NE(rules.find(Fixed(kStandOutEgtFloorF, 0) + " \u00B0F for an EGT"), std::string::npos);
    EXPECT_NE(rules.find(Fixed(kStandOutOilFloorF, 0) + " \u00B0F for the oil"), std::string::npos);
    EXPECT_NE(rules.find(Fixed(kStandOutOilPressureFloor, 0) + " psi"), std::string::npos);
    EXPECT_NE(CruiseStandOutRulesText('C').find(Fixed(kStandOutChtFloorF * 5 / 9, 1) + " \u00B0C"),
              std::string::npos);
}

}  // namespace
}  // namespace tarvex::report

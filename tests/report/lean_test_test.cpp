/*
 * Builds flights whose mixture sweep is known in advance and checks that the lean test found in
 * them gives back the peak order, spread and unclear cylinders that went in. The handmade path
 * turns a Sweep into sample rows and then into a flight, whose phases are found first because the
 * lean test search takes them as input. The generated path writes a data file to disk, decodes it
 * and reads the lean test from each engine's statistics. Further tests follow the result into the
 * page and the flight table, and compare the rules' wording with the constants behind them.
 */
#include "report/lean_test.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "built_flight.h"
#include "generator/data_file_generator.h"
#include "report/flight_samples_from_file.h"
#include "report/flight_statistics.h"
#include "report/flight_table_csv.h"
#include "report/number_text.h"
#include "report/page_text.h"
#include "report/report_page.h"
#include "table_fields.h"

namespace tarvex::report {
namespace {

using testing::BuiltFlight;
using testing::Row;

// Rows are matched to these columns by position, so the row built in FlightWith and the row
// literals in the slow-fall test must keep this order: four EGTs, RPM, MAP, fuel flow.
const std::vector<testing::BuiltColumn> kColumns = {{"E1", 2},   {"E2", 3},   {"E3", 4}, {"E4", 5},
                                                    {"RPM", 26}, {"MAP", 30}, {"FF", 27}};

// A flight with a sweep made by hand: a climb, six minutes of settled cruise at 10.5 GPH, a
// fall of the fuel flow by `step` tenths a sample down to `leanest`, the cruise again and a
// descent. Each cylinder's EGT on the sweep follows a parabola 40 degrees down at 1 GPH from
// its peak (in tenths of the flow); a peak of 0 keeps that cylinder flat. `scale` multiplies
// every flow written, as a file in another unit holds them. RPM and MAP wobble within 2 %.
struct Sweep {
    // The test cases fill these fields by position, so {{95, 99, 89, 93}, 75, 1, false, 4} sets
    // leanest, step, powerFalls and scale. Reordering the fields, or adding one before the end,
    // would change what existing cases mean, in places without a compile error.
    std::array<int, 4> peaks;
    int leanest = 75;
    int step = 1;
    bool powerFalls = false;  // RPM and MAP fall with the fuel flow, as in a descent
    int scale = 1;
    bool slowBack = false;  // back to the cruise mixture by 0.1 GPH a sample, not at once
};

int EgtAt(int peak, int ff) {
    if (peak == 0) return 1400;
    const double fromStart = (1050 - peak * 10) / 100.0, fromPeak = (ff - peak * 10) / 100.0;
    return 1400 + static_cast<int>(std::lround(40 * (fromStart * fromStart - fromPeak * fromPeak)));
}

// Sixty samples make the six minutes of cruise, so a sample stands for six seconds. The default
// sweep from 10.5 to 7.5 GPH by a tenth takes 30 steps, or three minutes.
FlightSamples FlightWith(const Sweep& sweep) {
    std::vector<Row> rows;
    int wobble = 0;
    // The wobble counter runs on across all the stretches, giving -1, 0, 1 in turn. The flow
    // arrives in hundredths and is stored in tenths, times the scale: 1050 becomes 105, or 420 at
    // a scale of 4. The EGTs are worked out before scaling, so a scaled flight has the same
    // curves.
    auto add = [&](int rpm, int map, int ffHundredths, const std::array<int, 4>& egt) {
        const int w = wobble++ % 3 - 1;
        rows.push_back({egt[0], egt[1], egt[2], egt[3], rpm + 30 * w, map + 3 * w,
                        ffHundredths / 10 * sweep.scale});
    };
    const std::array<int, 4> cruise = {EgtAt(sweep.peaks[0], 1050), EgtAt(sweep.peaks[1], 1050),
                                       EgtAt(sweep.peaks[2], 1050), EgtAt(sweep.peaks[3], 1050)};
    for (int i = 0; i < 20; ++i) add(2700, 285, 1650, {1320, 1320, 1320, 1320});
    for (int i = 0; i < 60; ++i) add(2400, 235, 1050, cruise);
    // The bound is inclusive, so the flow reaches `leanest` itself when the step divides the fall
    // evenly. With `leanest` at 105 the loop runs once at the cruise flow, which leaves a flight
    // without a sweep.
    for (int ff = 1050, i = 0; ff >= sweep.leanest * 10; ff -= sweep.step * 10, ++i) {
        std::array<int, 4> egt{};
        for (std::size_t c = 0; c < 4; ++c) egt[c] = EgtAt(sweep.peaks[c], ff);
        // Ten samples into the fall this is 80, which puts RPM at 2240 and MAP at 215, well
        // outside the wobble.
        const int fall = sweep.powerFalls ? 8 * i : 0;
        add(2400 - 2 * fall, 235 - fall / 4, ff, egt);
    }
    // Starts a tenth above the leanest flow and stops short of 1050, which the cruise stretch
    // after it supplies.
    for (int ff = sweep.leanest * 10 + 10; sweep.slowBack && ff < 1050; ff += 10) {
        std::array<int, 4> egt{};
        for (std::size_t c = 0; c < 4; ++c) egt[c] = EgtAt(sweep.peaks[c], ff);
        add(2400, 235, ff, egt);
    }
    for (int i = 0; i < 60; ++i) add(2400, 235, 1050, cruise);
    for (int i = 0; i < 20; ++i) add(2100, 180, 650, {1330, 1330, 1330, 1330});
    return BuiltFlight(kColumns, rows);
}

// The unit only says how the flows are to be read; the samples stay as they are. That lets a case
// pass the same numbers once as GPH and once as LPH.
LeanTest LeanTestOf(const FlightSamples& flight, const std::string& fuelUnit = "GPH") {
    return FindLeanTest(flight, FindFlightPhases(flight), EngineSide::kSingle, fuelUnit);
}

TEST(LeanTest, FindsThePeaksTheSweepWasMadeWith) {
    struct Case {
        const char* name;
        Sweep sweep;
        std::string fuelUnit;
        std::string expected;
    };
    // Leaning starts at 10.5 GPH, so the cylinder with the highest peak flow comes first: 95, 99,
    // 89, 93 gives 2, 1, 4, 3, and the spread is 9.9 - 8.9 = 1.0. Cylinders without a clear peak
    // count in neither the order nor the spread.
    const std::vector<Case> cases = {
        {"four peaks a GPH apart",
         {{95, 99, 89, 93}},
         "GPH",
         "peak order 2, 1, 4, 3; spread 1.0 GPH"},
        // Cylinder 3 peaks leaner than the sweep goes, cylinder 4 does not move.
        {"a sweep that stops too early",
         {{99, 97, 86, 0}, 88},
         "GPH",
         "peak order 1, 2; spread 0.2 GPH; no clear peak for cyl 3, 4"},
        // Richening as slowly as the wobble a sweep may have is still no part of the sweep.
        {"back to the cruise mixture slowly",
         {{95, 99, 89, 93}, 75, 1, false, 1, true},
         "GPH",
         "peak order 2, 1, 4, 3; spread 1.0 GPH"},
        {"one clear peak has no spread",
         {{0, 97, 0, 0}, 80},
         "GPH",
         "peak order 2; no clear peak for cyl 1, 3, 4"},
        // The same sweep in a file whose flows are four times the numbers: its rules scale too.
        {"litres",
         {{95, 99, 89, 93}, 75, 1, false, 4},
         "LPH",
         "peak order 2, 1, 4, 3; spread 4.0 LPH"},
    };
    for (const Case& c : cases) {
        const LeanTest test = LeanTestOf(FlightWith(c.sweep), c.fuelUnit);
        ASSERT_TRUE(test.found) << c.name;
        EXPECT_EQ(LeanTestText(test, c.fuelUnit), c.expected) << c.name;
    }
}

TEST(LeanTest, OnlyASteadyFallInTheCruiseIsASweep) {
    // In tenths, as Sweep holds its flows. With a drop of 1.5 GPH the first case leans to 90 and
    // the second stops at 91, one tenth short, which pins the limit from both sides.
    const int drop = static_cast<int>(std::lround(kLeanDropGph * 10));
    struct Case {
        const char* name;
        Sweep sweep;
        std::string fuelUnit;
        bool found;
    };
    const std::vector<Case> cases = {
        {"just the drop", {{99, 97, 96, 95}, 105 - drop}, "GPH", true},
        {"a tenth short of it", {{99, 97, 96, 95}, 105 - drop + 1}, "GPH", false},
        {"a descent: RPM and MAP fall too", {{95, 99, 89, 93}, 75, 1, true}, "GPH", false},
        {"a step too large at a time",
         {{95, 99, 89, 93}, 75, static_cast<int>(kLeanStepMostGph * 10) + 1},
         "GPH",
         false},
        // Three GPH is less than the rule's drop in litres.
        {"the same numbers in litres", {{95, 99, 89, 93}}, "LPH", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LeanTestOf(FlightWith(c.sweep), c.fuelUnit).found, c.found) << c.name;
    }
}

TEST(LeanTest, AFallSlowerThanTheRuleIsNoSweep) {
    // 2.4 GPH over seven minutes: no three minutes of it fall 1.5 GPH.
    std::vector<Row> rows;
    rows.reserve(192);
    for (int i = 0; i < 60; ++i) rows.push_back({1400, 1400, 1400, 1400, 2400, 235, 105});
    // The integer division holds each flow for three samples, so three minutes (30 samples) bring
    // a fall of only 1.0 GPH. RPM, MAP and EGT stay constant, leaving the slow fall as the reason
    // to reject it.
    for (int i = 0; i < 72; ++i) rows.push_back({1400, 1400, 1400, 1400, 2400, 235, 105 - i / 3});
    for (int i = 0; i < 60; ++i) rows.push_back({1400, 1400, 1400, 1400, 2400, 235, 105});
    EXPECT_FALSE(LeanTestOf(BuiltFlight(kColumns, rows)).found);
}

using testing::FieldsOf;

TEST(LeanTest, ThePageAndTheTableShowIt) {
    DataFileInfo info;
    info.fileName = "R030315.DAT";
    info.alarmLimits = testing::kLimits;
    const FlightSamples flight = FlightWith({{95, 99, 89, 93}});
    const std::string page = ReportPage({{info, {flight}}});
    EXPECT_NE(page.find("<h3>Lean test</h3><p>peak order 2, 1, 4, 3; spread 1.0 GPH"),
              std::string::npos);
    std::size_t peaks = 0;
    // Moving on by one after each match keeps the search from finding the same circle again.
    for (std::size_t at = 0; (at = page.find("<circle class=\"peak\"", at)) != std::string::npos;
         ++at)
        ++peaks;
    EXPECT_EQ(peaks, 4U);
    // The rules contain characters that the page holds in escaped form, so the plain text has to
    // be escaped before it is looked for.
    EXPECT_NE(page.find(Escape(LeanTestRulesText("GPH", 'F'))), std::string::npos);

    ReportBuilder builder;
    builder.StartFile(info);
    builder.TakeFlight(flight);
    builder.FinishFile(info);
    builder.Finish();
    // The fields keep their CSV quotes, in the column names as well as the values, so both are
    // written with them here.
    auto fields =
        FieldsOf(FlightTableCsvHeading(), FlightTableCsvRows(builder.Files()[0], builder.Files()));
    EXPECT_EQ(fields["\"lean_peak_order\""], "\"2 1 4 3\"");
    EXPECT_NEAR(std::stod(fields["\"lean_spread\""]), 1.0, 0.03);
    EXPECT_EQ(fields["\"lean_no_clear_peak\""], "\"\"");
}

TEST(LeanTest, AFlightWithoutASweepShowsNoLeanTest) {
    DataFileInfo info;
    info.fileName = "R030315.DAT";
    const FlightSamples flight = FlightWith({{95, 99, 89, 93}, 105});
    EXPECT_EQ(ReportPage({{info, {flight}}}).find("Lean test"), std::string::npos);
}

TEST(LeanTest, TheRulesInWordsAreTheRulesInTheCode) {
    const std::string rules = LeanTestRulesText("GPH", 'F');
    for (const std::string& part : {"at least " + Fixed(kLeanDropGph, 1) + " GPH within " +
                                        std::to_string(kLeanWithinMinutes) + " minutes",
                                    Fixed(kLeanStepMostGph, 1) + " GPH below",
                                    Fixed(kLeanRiseMostGph, 1) + " GPH above the lowest",
                                    "within " + Fixed(kLeanFitGph, 1) + " GPH of its highest",
                                    Fixed(kLeanClearPeakF, 0) + " \u00B0F above"}) {
        EXPECT_NE(rules.find(part), std::string::npos) << part;
    }
    EXPECT_NE(LeanTestRulesText("LPH", 'C')
                  .find(Fixed(kLeanDropGph * FuelPerGallon("LPH"), 1) + " LPH within"),
              std::string::npos);
    // A rise above the surroundings is a temperature difference, so it converts by 5/9 alone,
    // without the offset of 32.
    EXPECT_NE(LeanTestRulesText("LPH", 'C').find(Fixed(kLeanClearPeakF * 5 / 9, 1) + " \u00B0C"),
              std::string::npos);
}

// Generated files: the order the generator was asked for, and its spread.
struct Collected final : DataFileSink {
    DataFileInfo header;
    std::vector<FlightSamples> flights;
    void TakeHeader(const DataFileInfo& info) override { header = info; }
    // The flight belongs to the decoder's call, so a copy is kept for use after decoding ends.
    void TakeFlight(FlightSamples& flight, std::size_t) override { flights.push_back(flight); }
};

// The process id in the name keeps test processes running at the same time from sharing a file.
// Calls within one process reuse the name, one after the other.
Collected Decoded(const sample::GeneratorOptions& options) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("tarvex-lean-test-" + std::to_string(::getpid()) + ".DAT");
    {
        // The inner block closes the stream, and so flushes it, before the decoder opens the file.
        std::ofstream out(path, std::ios::binary);
        out << sample::GenerateDataFile(options);
    }
    Collected collected;
    DecodeDataFile(path.string(), collected);
    std::filesystem::remove(path);
    return collected;
}

std::string OrderText(const std::vector<int>& order) {
    std::string out;
    for (const int c : order) out += (out.empty() ? "" : ",") + std::to_string(c);
    return out;
}

TEST(LeanTest, FindsTheOrderAGeneratedFileWasMadeWith) {
    // Six cylinders have five steps between the first peak and the last; dividing by 10 turns
    // tenths into whole units.
    const std::string spread = Fixed(5 * sample::kLeanPeakStepTenths / 10.0, 1);
    struct Case {
        const char* name;
        bool twin;
        std::vector<int> left, right;
        int leanFlight;
    };
    const std::vector<Case> cases = {
        {"single engine", false, {2, 5, 1, 3, 6, 4}, {}, 0},
        {"twin, each engine its own order", true, {2, 5, 1, 3, 6, 4}, {6, 5, 4, 3, 2, 1}, 0},
        {"only the second flight", false, {1, 2, 3, 4, 5, 6}, {}, 2},
    };
    for (const Case& c : cases) {
        sample::GeneratorOptions options;
        options.twinEngine = c.twin;
        options.bytesPerFlight = 8000;
        options.leanOrder = c.left;
        options.rightLeanOrder = c.right;
        options.leanFlight = c.leanFlight;
        const Collected file = Decoded(options);
        ASSERT_EQ(file.flights.size(), 3U) << c.name;
        for (const FlightSamples& flight : file.flights) {
            const FlightStatistics stats =
                ComputeFlightStatistics(flight, file.header.alarmLimits, file.header.fuelUnit);
            // A leanFlight of 0 means that each flight has a sweep; another number names the one
            // flight that has it, and the others must then show none.
            const bool tested = c.leanFlight == 0 || c.leanFlight == flight.number;
            for (const EngineStatistics& e : stats.engines) {
                SCOPED_TRACE(std::string(c.name) + ", flight " + std::to_string(flight.number));
                ASSERT_EQ(e.lean.found, tested);
                if (!tested) continue;
                // Only the right engine of a twin is held to the second list; a single engine and
                // the left one follow the first.
                const std::vector<int>& stated =
                    e.side == EngineSide::kRight && !c.right.empty() ? c.right : c.left;
                EXPECT_EQ(OrderText(e.lean.Order()), OrderText(stated));
                EXPECT_EQ(Fixed(e.lean.Spread(), 1), spread);
                EXPECT_TRUE(e.lean.Unclear().empty());
            }
        }
    }
}

// Its order and chart are only on the page, so a lean test is charted though it is neither among
// the last flights nor has anything else to note.
TEST(LeanTest, AnEarlierFlightsLeanTestIsCharted) {
    sample::GeneratorOptions options;
    options.bytesPerFlight = 8000;
    options.flights = 8;
    options.leanOrder = {2, 5, 1, 3, 6, 4};
    options.leanFlight = 2;
    const Collected file = Decoded(options);
    const std::string page = ReportPage({{file.header, file.flights}});
    // The semicolon after the 4 makes sure that the order ends there and the spread follows.
    EXPECT_NE(page.find("<h3>Lean test</h3><p>peak order 2, 5, 1, 3, 6, 4;"), std::string::npos);
}

TEST(LeanTest, PlainGeneratedFlightsHaveNone) {
    for (const bool twin : {false, true}) {
        sample::GeneratorOptions options;
        options.twinEngine = twin;
        options.bytesPerFlight = 8000;
        // Flights with exceedances and eight flights per file give the search more varied data in
        // which it must find nothing.
        options.exceedances = true;
        options.flights = 8;
        // Looping over a member of the returned temporary is sound because the loop's reference
        // extends the whole object's life. An accessor function returning a reference would not do
        // that in C++17 or C++20.
        for (const FlightSamples& flight : Decoded(options).flights) {
            for (const EngineStatistics& e :
                 ComputeFlightStatistics(flight, testing::kLimits).engines) {
                EXPECT_FALSE(e.lean.found) << "flight " << flight.number << (twin ? " twin" : "");
            }
        }
    }
}

}  // namespace
}  // namespace tarvex::report

/*
 * Builds flights whose phases are known beforehand and checks the phase finder, the cruise means
 * and the texts that show them against that knowledge. A list of stretches goes two ways: FlightOf
 * turns it into samples for the code under test, and PhasesOf turns it into the phase expected of
 * each sample, so the expectation does not depend on the finder. The cruise means are likewise
 * worked out from the raw rows. Two flights, one with a cruise and one without, are then followed
 * into the table file and the page, and the rules given in words are held against the constants.
 */
#include "report/flight_phases.h"

#include <gtest/gtest.h>

#include <map>

#include "built_flight.h"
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

// A stretch of a flight flown at one setting, and the phase it is known to be.
struct Stretch {
    // Ten samples make a minute: the 111-sample cruise further down is expected to show as 11.1
    // minutes.
    int samples;
    // A flight built without power leaves out rpm and map, so such stretches give 0 for both; ff
    // goes into the rows either way.
    int rpm, map, ff, egt, cht;  // map and ff in tenths
    FlightPhase phase;
};

constexpr FlightPhase kG = FlightPhase::kGround;
constexpr FlightPhase kT = FlightPhase::kClimb;
constexpr FlightPhase kC = FlightPhase::kCruise;
constexpr FlightPhase kD = FlightPhase::kDescent;

// The order here is the order in which FlightOf fills a row, with RPM and MAP between the CHTs and
// FF. Change one and the other must follow, or values land under the wrong heading.
const std::vector<testing::BuiltColumn> kPowerColumns = {
    {"E1", 2}, {"E2", 3}, {"C1", 11}, {"C2", 12}, {"RPM", 26}, {"MAP", 30}, {"FF", 27}};
const std::vector<testing::BuiltColumn> kTemperatureColumns = {
    {"E1", 2}, {"E2", 3}, {"C1", 11}, {"C2", 12}, {"FF", 27}};

// Each sample wobbles a little (under 2 % of RPM and MAP) the way a real engine's do.
FlightSamples FlightOf(const std::vector<Stretch>& stretches, bool withPower) {
    std::vector<Row> rows;
    // Runs on from stretch to stretch instead of restarting, so any three successive samples of a
    // flight hold -1, 0 and +1 once each.
    int wobble = 0;
    for (const Stretch& st : stretches) {
        for (int i = 0; i < st.samples; ++i, ++wobble) {
            const int w = wobble % 3 - 1;  // -1, 0, +1
            // The two cylinders move in opposite directions, so their average within a sample
            // stays at the stretch's setting: at 1440 and w = 1, E1 is 1450 and E2 is 1430.
            Row row = {st.egt + 10 * w, st.egt - 10 * w, st.cht + 3 * w, st.cht - 3 * w};
            if (withPower) {
                // At the cruise setting of 2400 this gives 2360 to 2440, and the MAP of 235 gives
                // 231 to 239, both about 1.7 % either way.
                row.push_back(st.rpm + 40 * w);
                row.push_back(st.map + 4 * w);
            }
            row.push_back(st.ff);
            rows.push_back(row);
        }
    }
    return BuiltFlight(withPower ? kPowerColumns : kTemperatureColumns, rows);
}

// Gives one phase per sample in the order FlightOf writes the rows, so position i means the same
// sample in both. The taxi-to-taxi case becomes 10 + 20 + 80 + 20 + 5 = 135 phases.
std::vector<FlightPhase> PhasesOf(const std::vector<Stretch>& stretches) {
    std::vector<FlightPhase> out;
    for (const Stretch& st : stretches) out.insert(out.end(), st.samples, st.phase);
    return out;
}

// Climb is T because C stands for cruise. Descent has no case of its own: it falls to the default,
// as would any phase added later.
const char* Name(FlightPhase p) {
    switch (p) {
        case FlightPhase::kGround:
            return "G";
        case FlightPhase::kClimb:
            return "T";
        case FlightPhase::kCruise:
            return "C";
        default:
            return "D";
    }
}

// One letter a sample, so a failed comparison prints both flights as runs such as GGTTCC and shows
// where a boundary moved.
std::string Text(const std::vector<FlightPhase>& phases) {
    std::string out;
    for (FlightPhase p : phases) out += Name(p);
    return out;
}

TEST(FlightPhases, EachSampleGetsThePhaseItWasFlownIn) {
    struct Case {
        const char* name;
        bool withPower;
        std::vector<Stretch> stretches;
        PhaseBasis basis;
    };
    const std::vector<Case> cases = {
        {"level cruise", true, {{100, 2400, 235, 105, 1440, 355, kC}}, PhaseBasis::kRpmAndMap},
        {"taxi, climb, cruise, descent, taxi",
         true,
         {{10, 1000, 120, 30, 1200, 300, kG},
          {20, 2700, 285, 165, 1320, 385, kT},
          {80, 2400, 235, 105, 1440, 355, kC},
          {20, 2100, 180, 65, 1330, 315, kD},
          {5, 900, 110, 25, 1150, 290, kG}},
         PhaseBasis::kRpmAndMap},
        {"no RPM or MAP: the temperatures",
         false,
         {{20, 0, 0, 165, 1320, 385, kT},
          {80, 0, 0, 105, 1440, 355, kC},
          {20, 0, 0, 65, 1330, 315, kD}},
         PhaseBasis::kEgtAndCht},
        // Four minutes steady is not a cruise; the steady samples are not above the median.
        {"too short for a cruise",
         true,
         {{20, 2700, 285, 165, 1320, 385, kT},
          {40, 2400, 235, 105, 1440, 355, kD},
          {20, 2100, 180, 65, 1330, 315, kD}},
         PhaseBasis::kRpmAndMap},
        // Two cruises at one setting with a climb to a new altitude between them.
        {"step climb between cruises",
         true,
         {{60, 2400, 235, 105, 1440, 355, kC},
          {15, 2700, 285, 165, 1320, 385, kT},
          {60, 2400, 235, 105, 1440, 355, kC},
          {15, 2100, 180, 65, 1330, 315, kD}},
         PhaseBasis::kRpmAndMap},
    };
    for (const Case& c : cases) {
        const FlightSamples flight = FlightOf(c.stretches, c.withPower);
        const FlightPhases phases = FindFlightPhases(flight);
        const std::vector<FlightPhase> expected = PhasesOf(c.stretches);
        EXPECT_EQ(phases.basis, c.basis) << c.name;
        EXPECT_EQ(Text(phases.ofSample), Text(expected)) << c.name;
        // Counts the cruise samples of the whole flight, not of the longest stretch: with the step
        // climb between them, two cruises of 60 make 120.
        const auto cruise =
            static_cast<std::size_t>(std::count(expected.begin(), expected.end(), kC));
        EXPECT_EQ(phases.cruiseSamples, cruise) << c.name;
        EXPECT_EQ(phases.HasCruise(), cruise > 0) << c.name;
    }
}

TEST(FlightPhases, AFlightWithoutPowerOrTemperaturesHasNoPhasesFound) {
    // Eighty samples are as long as cruises found in the cases above, so it is the lack of usable
    // columns, not the length, that leaves this flight without one.
    const FlightSamples flight = BuiltFlight({{"OIL", 20}}, std::vector<Row>(80, Row{180}));
    const FlightPhases phases = FindFlightPhases(flight);
    EXPECT_EQ(phases.basis, PhaseBasis::kNothing);
    EXPECT_FALSE(phases.HasCruise());
}

TEST(CruiseValues, AreTheMeansOfTheCruiseSamplesOnly) {
    // Climb 20 samples, cruise 60 with values changing each sample (C2 missing in some), descent
    // 20. The means are worked out here from the rows, not from the phases found.
    const std::vector<testing::BuiltColumn> columns = {{"E1", 2},   {"C1", 11},   {"C2", 12},
                                                       {"OIL", 20}, {"OILP", 29}, {"RPM", 26},
                                                       {"MAP", 30}, {"FF", 27}};
    std::vector<Row> rows;
    // Climb and descent differ from the cruise in every column, so a sample wrongly counted in
    // shifts the means: one climb row would raise C1's from 356.5 to about 357.05.
    for (int i = 0; i < 20; ++i) rows.push_back({1320, 390, 380, 170, 80, 2700, 285, 165});
    for (int i = 0; i < 60; ++i) {
        // C2 is missing at i = 0, 7, ... 56, nine samples in all, so its mean is over 51 values
        // while the other columns have 60.
        const std::optional<int> c2 = i % 7 == 0 ? std::nullopt : std::optional<int>(350 + i % 5);
        rows.push_back({1430 + i % 11, 355 + i % 4, c2, 180 + i % 3, 60 + i % 2, 2390 + i % 21,
                        230 + i % 9, 100 + i % 6});
    }
    for (int i = 0; i < 20; ++i) rows.push_back({1330, 320, 310, 175, 58, 2100, 180, 65});
    std::vector<double> sum(columns.size(), 0.0);
    std::vector<int> count(columns.size(), 0);
    // Rows 20 to 79 are the cruise: the 20 climb rows come before them and the descent rows after.
    for (std::size_t r = 20; r < 80; ++r) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (!rows[r][c]) continue;
            sum[c] += *rows[r][c];
            ++count[c];
        }
    }
    // Divides by the values present, not by the rows, so a gap does not count as zero. A scale of
    // 10 turns the tenths of MAP and FF into whole units.
    auto mean = [&](std::size_t c, double scale) { return sum[c] / count[c] / scale; };

    const FlightSamples flight = BuiltFlight(columns, rows);
    const FlightStatistics stats = ComputeFlightStatistics(flight, testing::kLimits);
    EXPECT_EQ(stats.phaseBasis, PhaseBasis::kRpmAndMap);
    EXPECT_EQ(stats.cruiseSamples, 60U);
    const CruiseValues& v = stats.engines[0].cruise;
    // Stops the test here if a mean is absent, before its value is compared.
    ASSERT_TRUE(v.egt[0].present && v.cht[0].present && v.cht[1].present);
    EXPECT_DOUBLE_EQ(v.egt[0].value, mean(0, 1));
    EXPECT_DOUBLE_EQ(v.cht[0].value, mean(1, 1));
    EXPECT_DOUBLE_EQ(v.cht[1].value, mean(2, 1));
    EXPECT_DOUBLE_EQ(v.oil.value, mean(3, 1));
    EXPECT_DOUBLE_EQ(v.oilPressure.value, mean(4, 1));
    EXPECT_NEAR(v.rpm.value, mean(5, 1), 1e-9);
    EXPECT_NEAR(v.map.value, mean(6, 10), 1e-9);
    EXPECT_NEAR(v.fuelFlow.value, mean(7, 10), 1e-9);
    EXPECT_FALSE(v.egt[1].present);  // no E2 column
    EXPECT_FALSE(v.cht[2].present);
}

TEST(CruiseValues, AFlightWithoutCruiseHasNone) {
    // Thirty steady samples are three minutes, shorter still than the four that are no cruise
    // above, so they are expected as descent. The means must then be marked absent, not given as
    // zero.
    const FlightSamples flight =
        FlightOf({{20, 2700, 285, 165, 1320, 385, kT}, {30, 2400, 235, 105, 1440, 355, kD}}, true);
    const FlightStatistics stats = ComputeFlightStatistics(flight, testing::kLimits);
    EXPECT_EQ(stats.cruiseSamples, 0U);
    EXPECT_FALSE(stats.engines[0].cruise.cht[0].present);
    EXPECT_FALSE(stats.engines[0].cruise.rpm.present);
}

using testing::FieldsOf;

TEST(CruiseValues, TheTableFileAndThePageShowTheCruise) {
    // 11 minutes of cruise at a CHT of 355 and 358 (C1's wobble is -3, 0, +3 about 355).
    FlightSamples cruising = FlightOf({{20, 2700, 285, 165, 1320, 385, kT},
                                       {111, 2400, 235, 105, 1440, 355, kC},
                                       {20, 2100, 180, 65, 1330, 315, kD}},
                                      true);
    FlightSamples shortHop =
        FlightOf({{20, 2700, 285, 165, 1320, 385, kT}, {20, 2100, 180, 65, 1330, 315, kD}}, true);
    shortHop.number = 8;
    DataFileInfo info;
    info.fileName = "R030315.DAT";
    info.alarmLimits = testing::kLimits;
    ReportBuilder builder;
    // The calls follow the life of a file: started, given its flights in order, finished, and then
    // the whole report finished before Files() is read.
    builder.StartFile(info);
    builder.TakeFlight(cruising);
    builder.TakeFlight(shortHop);
    builder.FinishFile(info);
    builder.Finish();
    const std::string rows = FlightTableCsvRows(builder.Files()[0], builder.Files());
    const std::string heading = FlightTableCsvHeading();
    auto first = FieldsOf(heading, rows);
    // The second flight's row starts after the first line break.
    auto second = FieldsOf(heading, rows.substr(rows.find('\n') + 1));
    // The 111 cruise samples are 37 whole wobble cycles, so the wobble cancels and the means come
    // out at the exact settings. A different sample count could leave a remainder in them.
    EXPECT_EQ(first["\"cruise_minutes\""], "11.1");
    EXPECT_EQ(first["\"cruise_rpm\""], "2400");
    EXPECT_EQ(first["\"cruise_map\""], "23.50");
    EXPECT_EQ(first["\"cruise_ff\""], "10.50");
    EXPECT_EQ(first["\"cruise_cht2\""], "355.0");
    EXPECT_EQ(first["\"cruise_cht3\""], "");
    EXPECT_EQ(second["\"cruise_minutes\""], "0.0");
    // Without a cruise the minutes are written as 0.0 but the means stay empty, so a reader cannot
    // take them for measured zeros.
    EXPECT_EQ(second["\"cruise_cht1\""], "");
    EXPECT_EQ(second["\"cruise_rpm\""], "");

    // Uses the same two flights again after the builder has taken them, so it relies on TakeFlight
    // leaving their samples in place.
    const std::string page = ReportPage({{info, {cruising, shortHop}}});
    // The page rounds 11.1 to whole minutes; the entity is a narrow no-break space that keeps
    // number and unit together.
    EXPECT_NE(page.find("<td>11&#8239;min</td>"), std::string::npos);
    EXPECT_NE(page.find("<td>no cruise</td>"), std::string::npos);
    // The rules are escaped before the search because the page holds them as HTML text.
    EXPECT_NE(page.find(Escape(PhaseRulesText())), std::string::npos);
}

TEST(FlightPhases, TheRulesInWordsAreTheRulesInTheCode) {
    // The expected phrases are put together from the constants, so changing a limit without its
    // wording, or rewording these phrases, fails here.
    const std::string rules = PhaseRulesText();
    EXPECT_NE(rules.find("within " + Fixed(kCruiseBandPercent, 0) + " %"), std::string::npos);
    EXPECT_NE(rules.find("at least " + std::to_string(kCruiseMinimumMinutes) + " minutes"),
              std::string::npos);
    EXPECT_NE(rules.find("RPM below " + std::to_string(kGroundRpmBelow)), std::string::npos);
}

}  // namespace
}  // namespace tarvex::report

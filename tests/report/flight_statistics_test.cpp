/*
 * Checks exceedance counts and peaks on small flights written out as tables, without going through
 * the encoder or decoder. BuiltFlight turns each row into one sample, ComputeFlightStatistics
 * judges the samples against kLimits, and the tests compare the results for each engine and for
 * the whole flight. Volts are entered in tenths, so 140 is 14.0 V, while other readings are whole
 * units. Rows count from 0 wherever a sample number is expected.
 */
#include "report/flight_statistics.h"

#include <gtest/gtest.h>

#include "built_flight.h"

namespace tarvex::report {
namespace {

using testing::BuiltFlight;
using testing::kLimits;

// In a row this becomes a raw value of 0 with the not-available flag set.
constexpr auto kNA = std::nullopt;

// E1 E2 C1 C2 C3 OIL BAT DIF CLD T1
const std::vector<testing::BuiltColumn> kSingleColumns = {
    {"E1", 2},   {"E2", 3},  {"C1", 11},  {"C2", 12},  {"C3", 13},
    {"OIL", 20}, {"BAT", 0}, {"DIF", 32}, {"CLD", 33}, {"T1", 21}};

TEST(FlightStatistics, ChtBeyondItsLimitForThreeSamplesCountsThreeSamplesAndTheCylinder) {
    const FlightSamples flight =
        BuiltFlight(kSingleColumns, {
                                        {1400, 1380, 380, 370, 395, 180, 140, 20, 5, 1500},
                                        {1410, 1390, 385, 372, 410, 181, 140, 20, 3, 1510},
                                        {1420, 1395, 390, 374, 416, 182, 141, 25, 2, 1520},
                                        {1430, 1400, 392, 376, 430, 183, 141, 30, 1, 1530},
                                        {1440, 1405, 394, 378, 420, 184, 142, 35, 0, 1540},
                                        {1450, 1410, 396, 380, 415, 185, 142, 40, -1, 1550},
                                    });
    const FlightStatistics stats = ComputeFlightStatistics(flight, kLimits);
    ASSERT_EQ(stats.engines.size(), 1U);
    const EngineStatistics& e = stats.engines[0];
    EXPECT_EQ(stats.samplesBeyond[kChi], 3U);  // 416, 430, 420; 415 is at the limit, not beyond
    EXPECT_EQ(e.samplesBeyond[kChi], 3U);
    // A sample stands for 0.1 minute, but n samples span n - 1 intervals: 3 of 6 give 0.3, while 5
    // of 5 are held to 0.4 and a flight of one sample lasts 0.0.
    EXPECT_DOUBLE_EQ(MinutesOf(stats.samplesBeyond[kChi], flight.SampleCount()), 0.3);
    // A count of samples never stands for more than the flight lasted.
    EXPECT_DOUBLE_EQ(MinutesOf(5, 5), 0.4);
    EXPECT_DOUBLE_EQ(MinutesOf(1, 1), 0.0);
    EXPECT_EQ(e.chtHigh.raw, 430);
    EXPECT_EQ(e.chtHigh.cylinder, 3);
    // The peak keeps the place where it occurred: 430 is in the fourth row, sample 3.
    EXPECT_EQ(e.chtHigh.sample, 3U);
    EXPECT_TRUE(PeakBeyond(e.chtHigh, kChi, kLimits));
    EXPECT_EQ(e.egtHigh.raw, 1450);
    EXPECT_EQ(e.egtHigh.cylinder, 1);
    EXPECT_EQ(e.titHigh.raw, 1550);
    EXPECT_FALSE(PeakBeyond(e.titHigh, kThi, kLimits));
    EXPECT_EQ(e.spreadHigh.raw, 40);
    EXPECT_DOUBLE_EQ(stats.voltsLow.value, 14.0);
    EXPECT_DOUBLE_EQ(stats.voltsHigh.value, 14.2);
    // The low limits are in this list as well: volts stay at 14.0 or more and oil at 180 or more,
    // so neither falls below its limit.
    for (AlarmLimit other : {kVhi, kVlo, kDif, kCld, kThi, kOhi, kOlo}) {
        EXPECT_EQ(stats.samplesBeyond[other], 0U) << other;
    }
}

TEST(FlightStatistics, SamplesNotAvailableAreNeverTakenAsZero) {
    // BAT and OIL not available for two samples (their raw value then is 0); C2 not available
    // while its raw value would have been far beyond the limit.
    const FlightSamples flight =
        BuiltFlight(kSingleColumns, {
                                        {1400, 1380, 380, 370, 395, 180, 140, 20, 5, 1500},
                                        {1400, kNA, 380, kNA, 395, kNA, kNA, 0, 5, 1500},
                                        {1400, kNA, 380, kNA, 395, kNA, kNA, 0, 5, 1500},
                                        {1400, 1380, 380, 370, 395, 180, 139, 20, 5, 1500},
                                    });
    FlightSamples withHotNa = flight;
    // Values are stored row after row: sample 1 times 10 columns plus column 3 is index 13, C2 in
    // the second row. Its not-available flag stays set, so 999 must be ignored.
    withHotNa.values[1 * kSingleColumns.size() + 3] = 999;
    // The cast gives both pointers the same type, which the braced list needs.
    for (const FlightSamples* f : {&flight, static_cast<const FlightSamples*>(&withHotNa)}) {
        const FlightStatistics stats = ComputeFlightStatistics(*f, kLimits);
        // The last row's 139 is the lowest real reading; a gap taken as 0 would give 0.0 V and
        // count below both low limits.
        EXPECT_DOUBLE_EQ(stats.voltsLow.value, 13.9);
        EXPECT_EQ(stats.samplesBeyond[kVlo], 0U);
        EXPECT_EQ(stats.samplesBeyond[kOlo], 0U);
        EXPECT_EQ(stats.samplesBeyond[kChi], 0U);
        EXPECT_EQ(stats.engines[0].oilHigh.raw, 180);
        EXPECT_EQ(stats.engines[0].chtHigh.raw, 395);
    }
}

TEST(FlightStatistics, EachLimitCountsItsOwnSamplesAndLowLimitsCountBelow) {
    // Oil 80 (below 90), 240 (above 230); volts 12.0 (below 12.5), 15.6 (above 15.5); CLD -70
    // is cooling at 70 a minute, beyond 60; DIF 101 beyond 100; T1 1651 beyond 1650.
    const FlightSamples flight =
        BuiltFlight(kSingleColumns, {
                                        {1400, 1380, 380, 370, 395, 80, 120, 20, 5, 1500},
                                        {1400, 1380, 380, 370, 395, 240, 156, 101, -70, 1651},
                                        {1400, 1380, 380, 370, 395, 90, 125, 100, -60, 1650},
                                    });
    const FlightStatistics stats = ComputeFlightStatistics(flight, kLimits);
    for (AlarmLimit limit : {kVhi, kVlo, kDif, kCld, kThi, kOhi, kOlo}) {
        // The third row sits exactly on five limits (oil 90, volts 12.5, DIF 100, CLD -60, T1
        // 1650) and must add nothing. E1 and E2 are 20 apart in each row, so the DIF count can
        // come from the DIF column alone.
        EXPECT_EQ(stats.samplesBeyond[limit], 1U) << limit;
    }
    EXPECT_EQ(stats.samplesBeyond[kChi], 0U);
    const EngineStatistics& e = stats.engines[0];
    // Cooling is kept as a positive rate: CLD -70 becomes 70, which can be compared with the limit
    // of 60 directly.
    EXPECT_EQ(e.coolingFastest.raw, 70);
    EXPECT_TRUE(PeakBeyond(e.coolingFastest, kCld, kLimits));
    // For a low limit, beyond means below: 12.0 V against 12.5 V.
    EXPECT_TRUE(PeakBeyond(stats.voltsLow, kVlo, kLimits));
    EXPECT_TRUE(PeakBeyond(stats.voltsHigh, kVhi, kLimits));
    EXPECT_EQ(e.samplesBeyond[kVlo], 0U);  // voltage belongs to the aircraft, not the engine
}

TEST(FlightStatistics, ATwinCountsEachEngineAndTheFlightCountsASampleOnce) {
    // Left and right columns share their sensor codes, so the heading is what tells the engines
    // apart.
    const std::vector<testing::BuiltColumn> columns = {
        {"LE1", 2}, {"LC1", 11}, {"LC2", 12}, {"RE1", 2}, {"RC1", 11}, {"RC2", 12}, {"BAT", 0}};
    // Left CHT beyond in samples 1 and 2, right in samples 2 and 3 (both cylinders in 3).
    const FlightSamples flight = BuiltFlight(columns,
                                             {
                                                 {1400, 400, 400, 1300, 400, 400, 140},
                                                 {1410, 420, 400, 1310, 400, 400, 140},
                                                 {1420, 400, 425, 1320, 416, 400, 140},
                                                 {1430, 400, 400, 1330, 440, 450, 140},
                                             },
                                             true);
    const FlightStatistics stats = ComputeFlightStatistics(flight, kLimits);
    ASSERT_EQ(stats.engines.size(), 2U);
    const EngineStatistics& left = stats.engines[0];
    const EngineStatistics& right = stats.engines[1];
    EXPECT_EQ(left.side, EngineSide::kLeft);
    EXPECT_EQ(right.side, EngineSide::kRight);
    EXPECT_EQ(left.samplesBeyond[kChi], 2U);
    // Sample 3 has both right cylinders beyond, 440 and 450, and still counts once; counting
    // cylinders would give 3.
    EXPECT_EQ(right.samplesBeyond[kChi], 2U);
    // Sample 2 is beyond on both engines. The flight counts samples 1, 2 and 3, not the sum of the
    // engines' counts, which is 4.
    EXPECT_EQ(stats.samplesBeyond[kChi], 3U);
    EXPECT_EQ(left.chtHigh.raw, 425);
    EXPECT_EQ(left.chtHigh.cylinder, 2);
    EXPECT_EQ(right.chtHigh.raw, 450);
    EXPECT_EQ(right.chtHigh.cylinder, 2);
    EXPECT_EQ(left.egtHigh.raw, 1430);
    EXPECT_EQ(right.egtHigh.raw, 1330);
    EXPECT_DOUBLE_EQ(stats.voltsHigh.value, 14.0);
}

}  // namespace
}  // namespace tarvex::report

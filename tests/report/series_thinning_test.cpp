/*
 * Checks how ThinSeries cuts one instrument's samples down to chart points. Each test builds a
 * one-column flight from a list of optional values, thins it to 400 columns and inspects the runs
 * that come back. A run is an unbroken stretch of points, and each point keeps its raw value and
 * the index of the sample it came from.
 */
#include "report/series_thinning.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "built_flight.h"

namespace tarvex::report {
namespace {

using testing::BuiltFlight;
using testing::Row;

FlightSamples Series(const std::vector<std::optional<int>>& values) {
    std::vector<Row> rows;
    for (const auto& v : values) rows.push_back({v});
    return BuiltFlight({{"C1", 11}}, rows);
}

std::size_t PointCount(const std::vector<ChartRun>& runs) {
    std::size_t n = 0;
    for (const ChartRun& run : runs) n += run.size();
    return n;
}

TEST(SeriesThinning, ALongSeriesKeepsAtMostTwoPointsPerColumnAndEveryPeak) {
    // 65000 samples over 400 columns put about 162 in each column, so thinning must drop most of
    // them; two points per column allow 800.
    std::vector<std::optional<int>> values(65000);
    // The background cycles through 350 to 356, so 480 and 250 each occur once and can be found
    // again by value.
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = 350 + static_cast<int>(i % 7);
    values[43210] = 480;  // one hot sample
    values[777] = 250;    // one cold one
    const auto runs = ThinSeries(Series(values), 0, 400);
    ASSERT_EQ(runs.size(), 1U);
    EXPECT_LE(runs[0].size(), 800U);
    const auto hot = std::find_if(runs[0].begin(), runs[0].end(),
                                  [](const ChartPoint& p) { return p.raw == 480; });
    ASSERT_NE(hot, runs[0].end());
    EXPECT_EQ(hot->sample, 43210U);
    EXPECT_TRUE(std::any_of(runs[0].begin(), runs[0].end(),
                            [](const ChartPoint& p) { return p.raw == 250 && p.sample == 777; }));
    EXPECT_TRUE(std::is_sorted(
        runs[0].begin(), runs[0].end(),
        [](const ChartPoint& a, const ChartPoint& b) { return a.sample < b.sample; }));
}

TEST(SeriesThinning, SamplesNotAvailableBreakTheSeriesIntoRuns) {
    const auto runs =
        ThinSeries(Series({380, 381, std::nullopt, std::nullopt, 383, std::nullopt, 390}), 0, 400);
    ASSERT_EQ(runs.size(), 3U);
    EXPECT_EQ(runs[0].size(), 2U);
    ASSERT_EQ(runs[1].size(), 1U);
    // Indexes count the missing samples too: 383 follows two gaps at 2 and 3, so it stays at 4.
    EXPECT_EQ(runs[1][0].sample, 4U);
    EXPECT_EQ(runs[1][0].raw, 383);
    EXPECT_EQ(runs[2][0].sample, 6U);
    EXPECT_EQ(PointCount(runs), 4U);
}

TEST(SeriesThinning, AShortSeriesKeepsEverySample) {
    const auto runs = ThinSeries(Series({1, 5, 2, 8, 3}), 0, 400);
    ASSERT_EQ(runs.size(), 1U);
    ASSERT_EQ(runs[0].size(), 5U);
    EXPECT_EQ(runs[0][3].raw, 8);
    // With no value at all there is no run, not an empty one.
    EXPECT_TRUE(ThinSeries(Series({std::nullopt, std::nullopt}), 0, 400).empty());
}

}  // namespace
}  // namespace tarvex::report

/*
 * Checks the single-engine and twin-engine channel tables, and the CSV columns that
 * SelectFlightColumns turns on from a table and a flight's sensor bits. Code 0 loads the
 * single-engine table and 255 the twin. The selection tests compare the whole set of columns in
 * use, so a column too many fails as surely as one missing.
 */
#include "decoding/channel_table.h"

#include <gtest/gtest.h>

#include <set>

namespace tarvex {
namespace {

std::set<int> ColumnsInUse(const FlightColumns& columns) {
    std::set<int> out;
    for (int c = 0; c < kCsvColumns; ++c) {
        if (columns.columnTable[c].inUse != 0) out.insert(c);
    }
    return out;
}

template <std::size_t N>
void ExpectPositionsInOrder(const std::array<ChannelRow, N>& table) {
    // The first 64 rows follow the sensor map bit by bit: row 10 must be byte 1, bit 2.
    for (std::size_t i = 0; i < 64; ++i) {
        EXPECT_EQ(table[i].mapByte, i / 8) << "row " << i;
        EXPECT_EQ(table[i].mapBit, i % 8) << "row " << i;
    }
    // Rows from 64 on have no place in the map, which mapByte 255 marks.
    for (std::size_t i = 64; i < N; ++i) EXPECT_EQ(table[i].mapByte, 255) << "row " << i;
    EXPECT_EQ(table[N - 1].sensorCode, 255);
}

TEST(ChannelTableTest, BothTablesCoverEveryPositionInOrder) {
    ExpectPositionsInOrder(kSingleEngineChannels);
    ExpectPositionsInOrder(kTwinEngineChannels);
    EXPECT_EQ(LoadChannelTable(0).channelCount, 67);
    EXPECT_EQ(LoadChannelTable(255).channelCount, 68);
    EXPECT_STREQ(LoadChannelTable(255).channelTable[65].label, "RDIF");
}

TEST(SelectFlightColumnsTest, ComputedColumnsAreAlwaysShown) {
    EXPECT_EQ(ColumnsInUse(SelectFlightColumns(LoadChannelTable(0), 0)),
              (std::set<int>{0, 23, 24, 35}));
    EXPECT_EQ(ColumnsInUse(SelectFlightColumns(LoadChannelTable(255), 0)),
              (std::set<int>{0, 18, 19, 40, 41, 48}));
}

TEST(SelectFlightColumnsTest, SensorBitsChooseColumnsHeadingsAndStartValues) {
    const ChannelTable& table = LoadChannelTable(0);
    // Three bits add four columns, 29, 30, 31 and 33, to the four that are shown with no bit set.
    FlightColumns f = SelectFlightColumns(table, (1U << 26) | (1U << 27) | (1U << 28));
    EXPECT_EQ(ColumnsInUse(f), (std::set<int>{0, 23, 24, 29, 30, 31, 33, 35}));
    EXPECT_EQ(f.columnTable[31].heading, "\"RPM\"");
    EXPECT_EQ(f.columnTable[31].value, 240);
    EXPECT_EQ(f.columnTable[33].value, 0);
    EXPECT_EQ(f.columnTable[29].kind, 27);
    EXPECT_EQ(f.hasFuelFlow, 255);
    // Fewer bits, fewer columns, no fuel flow.
    f = SelectFlightColumns(table, 1U << 2);
    EXPECT_EQ(ColumnsInUse(f), (std::set<int>{0, 2, 23, 24, 35}));
    EXPECT_EQ(f.columnTable[2].notAvailable, 0);
    EXPECT_EQ(f.hasFuelFlow, 0);
    // A column that is not selected has an empty heading.
    EXPECT_EQ(f.columnTable[29].heading, "");
}

TEST(SelectFlightColumnsTest, TwinShowsBothSidesAndNeverMapOrRpm) {
    const ChannelTable& table = LoadChannelTable(255);
    FlightColumns f = SelectFlightColumns(table, 1U << 2);
    // On the twin, bit 2 adds a column for each side, 2 and 24, to the six fixed ones.
    EXPECT_EQ(ColumnsInUse(f), (std::set<int>{0, 2, 18, 19, 24, 40, 41, 48}));
    EXPECT_EQ(f.columnTable[24].heading, "\"RE1\"");
    f = SelectFlightColumns(table, 0xFFFFFFFFU);
    // These columns stay off even with all 32 bits set.
    for (int c : {1, 22, 23, 44, 45, 49}) EXPECT_EQ(f.columnTable[c].inUse, 0) << c;
    EXPECT_EQ(ColumnsInUse(f).size(), 44U);
}

}  // namespace
}  // namespace tarvex

#include "records/channel_table.h"

#include <gtest/gtest.h>

#include <set>

#include "flight_fixture.h"

namespace tarvex {
namespace {

using testing::FlightFixture;

std::set<int> ColumnsInUse(const ProgramState& ps) {
    std::set<int> out;
    for (int c = 0; c < kCsvColumns; ++c) {
        if (ps.columnTable[c].inUse != 0) out.insert(c);
    }
    return out;
}

template <std::size_t N>
void ExpectPositionsInOrder(const std::array<ChannelRow, N>& table) {
    for (std::size_t i = 0; i < 64; ++i) {
        EXPECT_EQ(table[i].mapByte, i / 8) << "row " << i;
        EXPECT_EQ(table[i].mapBit, i % 8) << "row " << i;
    }
    for (std::size_t i = 64; i < N; ++i) EXPECT_EQ(table[i].mapByte, 255) << "row " << i;
    EXPECT_EQ(table[N - 1].sensorCode, 255);
}

TEST(ChannelTableTest, BothTablesCoverEveryPositionInOrder) {
    ExpectPositionsInOrder(kSingleEngineChannels);
    ExpectPositionsInOrder(kTwinEngineChannels);
    FlightFixture single;
    EXPECT_EQ(single.ps.channelCount, 67);
    FlightFixture twin(true);
    EXPECT_EQ(twin.ps.channelCount, 68);
    EXPECT_STREQ(twin.ps.channelTable[65].label, "RDIF");
}

TEST(SelectFlightColumnsTest, ComputedColumnsAreAlwaysShown) {
    FlightFixture single;
    single.ps.flightConfig = 0;
    SelectFlightColumns(single.ps);
    EXPECT_EQ(ColumnsInUse(single.ps), (std::set<int>{0, 23, 24, 35}));
    FlightFixture twin(true);
    twin.ps.flightConfig = 0;
    SelectFlightColumns(twin.ps);
    EXPECT_EQ(ColumnsInUse(twin.ps), (std::set<int>{0, 18, 19, 40, 41, 48}));
}

TEST(SelectFlightColumnsTest, SensorBitsChooseColumnsHeadingsAndStartValues) {
    FlightFixture f;
    f.ps.flightConfig = (1U << 26) | (1U << 27) | (1U << 28);
    SelectFlightColumns(f.ps);
    EXPECT_EQ(ColumnsInUse(f.ps), (std::set<int>{0, 23, 24, 29, 30, 31, 33, 35}));
    EXPECT_EQ(f.ps.columnTable[31].heading, "\"RPM\"");
    EXPECT_EQ(f.ps.columnTable[31].value, 240);
    EXPECT_EQ(f.ps.columnTable[33].value, 0);
    EXPECT_EQ(f.ps.columnTable[29].kind, 27);
    EXPECT_EQ(f.ps.hasFuelFlow, 255);
    // The next flight starts from nothing: fewer bits, fewer columns, no fuel flow.
    f.ps.columnTable[2].notAvailable = 255;
    f.ps.flightConfig = 1U << 2;
    SelectFlightColumns(f.ps);
    EXPECT_EQ(ColumnsInUse(f.ps), (std::set<int>{0, 2, 23, 24, 35}));
    EXPECT_EQ(f.ps.columnTable[2].notAvailable, 0);
    EXPECT_EQ(f.ps.hasFuelFlow, 0);
    EXPECT_EQ(f.ps.columnTable[29].heading, "");
}

TEST(SelectFlightColumnsTest, TwinShowsBothSidesAndNeverMapOrRpm) {
    FlightFixture f(true);
    f.ps.flightConfig = 1U << 2;
    SelectFlightColumns(f.ps);
    EXPECT_EQ(ColumnsInUse(f.ps), (std::set<int>{0, 2, 18, 19, 24, 40, 41, 48}));
    EXPECT_EQ(f.ps.columnTable[24].heading, "\"RE1\"");
    f.ps.flightConfig = 0xFFFFFFFFU;
    SelectFlightColumns(f.ps);
    for (int c : {1, 22, 23, 44, 45, 49}) EXPECT_EQ(f.ps.columnTable[c].inUse, 0) << c;
    EXPECT_EQ(ColumnsInUse(f.ps).size(), 44U);
}

}  // namespace
}  // namespace tarvex

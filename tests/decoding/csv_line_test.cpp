#include "records/csv_line.h"

#include <gtest/gtest.h>

#include <random>

#include "flight_fixture.h"

namespace tarvex {
namespace {

using testing::CsvLines;
using testing::FlightFixture;

TEST(AppendDecimalTest, WritesWholeNumbersAndTenthsWithoutLeadingZero) {
    struct Case {
        long value;
        bool tenths;
        const char* text;
    };
    const Case cases[] = {
        {141, true, "14.1"},
        {140, true, "14"},
        {5, true, ".5"},
        {-5, true, "-.5"},
        {2950, true, "295"},
        {123, true, "12.3"},
        {-10, true, "-1"},
        {0, true, "0"},
        {-21, true, "-2.1"},
        {240, false, "240"},
        {-20, false, "-20"},
        {0, false, "0"},
        {123, false, "123"},
        {-2147483648L, false, "-2147483648"},
        // Each number of digits, at its edges.
        {9, false, "9"},
        {10, false, "10"},
        {99, false, "99"},
        {100, false, "100"},
        {1007, false, "1007"},
        {9999, false, "9999"},
        {10000, false, "10000"},
        {100005, true, "10000.5"},
    };
    for (const Case& c : cases) {
        std::string out = "x";
        AppendDecimal(out, c.value, c.tenths);
        EXPECT_EQ(out, std::string("x") + c.text) << c.value << (c.tenths ? " tenths" : "");
    }
}

TEST(TimeAndDateTextTest, TwoDigitsEach) {
    EXPECT_EQ(TimeText(9, 5, 0), "09:05:00");
    EXPECT_EQ(TimeText(23, 59, 58), "23:59:58");
    EXPECT_EQ(DateText(3, 15, 99), "03/15/99");
    EXPECT_EQ(DateText(12, 1, 127), "12/01/27");
}

TEST(AdvanceSampleClockTest, SixSecondsWrappingAtMidnight) {
    struct Case {
        int h, m, s, h2, m2, s2;
    };
    const Case cases[] = {
        {14, 2, 36, 14, 2, 42}, {14, 2, 54, 14, 3, 0}, {14, 59, 58, 15, 0, 4},
        {23, 59, 58, 0, 0, 4},  {10, 0, 62, 10, 1, 8},
    };
    for (const Case& c : cases) {
        FlightFixture f;
        f.ps.sampleHour = static_cast<std::uint8_t>(c.h);
        f.ps.sampleMinute = static_cast<std::uint8_t>(c.m);
        f.ps.sampleSecond = static_cast<std::uint8_t>(c.s);
        AdvanceSampleClock(f.ps);
        EXPECT_EQ(TimeText(f.ps.sampleHour, f.ps.sampleMinute, f.ps.sampleSecond),
                  TimeText(c.h2, c.m2, c.s2));
    }
}

// A single-engine flight showing BAT, E1, OAT, FF/USD, RPM/HP, MAP, CLD, DIF and MARK.
struct SampleLineFixture : FlightFixture {
    SampleLineFixture() {
        ps.flightConfig = 1U | (1U << 2) | (1U << 25) | (1U << 26) | (1U << 27) | (1U << 30);
        SelectFlightColumns(ps);
        OpenCsv();
        ps.sampleHour = 23;
        ps.sampleMinute = 59;
        ps.sampleSecond = 58;
    }
    void Set(int column, std::int32_t value) {
        ps.columnTable[column].value = value;
        ps.sampleFieldsValid = false;
    }
    std::vector<std::string> Lines() { return CsvLines(files.files["F00001.CSV"]); }
};

TEST(WriteSampleLinesTest, FormatsEachKindOfColumn) {
    SampleLineFixture f;
    // Columns in order: E1 2, DIF 23, CLD 24, OAT 25, BAT 28, FF 29, USD 30, RPM 31, MAP 32,
    // HP 33, MARK 35.
    f.Set(2, 1400);
    f.Set(24, -20);
    f.Set(25, 5);
    f.Set(28, 141);
    f.Set(29, 123);
    f.Set(30, 5);
    f.Set(32, 2950);
    f.Set(35, 0);
    f.ps.columnTable[31].notAvailable = 255;
    f.ps.repeatCount = 1;
    WriteSampleLines(f.ps);
    f.ps.fuelFlowFormat = 1;
    f.Set(35, 1);
    f.Set(28, 140);
    f.ps.repeatCount = 1;
    WriteSampleLines(f.ps);
    EXPECT_EQ(f.Lines(), (std::vector<std::string>{
                             R"("23:59:58",1400,0,-20,5,14.1,12.3,.5,"NA",295,0,"")",
                             R"("00:00:04",1400,0,-20,5,14,123,5,"NA",295,0,"S")",
                         }));
    EXPECT_EQ(f.files.files["F00001.CSV"].substr(0, 12), "\"23:59:58\",1");
    EXPECT_NE(f.files.files["F00001.CSV"].find("\"\"\r\n\"00:00:04\""), std::string::npos);
}

TEST(WriteSampleLinesTest, RepeatsTheCurrentValuesWithAdvancingTimes) {
    SampleLineFixture f;
    f.ps.repeatCount = 3;
    WriteSampleLines(f.ps);
    EXPECT_EQ(f.ps.repeatCount, 0);
    EXPECT_EQ(f.ps.sampleCount, 3);
    const std::string fields = R"(,240,0,240,240,24,24,24,240,24,0,"S")";
    EXPECT_EQ(f.Lines(), (std::vector<std::string>{"\"23:59:58\"" + fields, "\"00:00:04\"" + fields,
                                                   "\"00:00:10\"" + fields}));
}

TEST(WriteSampleLinesTest, StopsAfterTheLineLimitEvenInARepeatRun) {
    SampleLineFixture f;
    f.ps.sampleCount = 64998;
    f.ps.repeatCount = 5;
    WriteSampleLines(f.ps);
    EXPECT_EQ(f.ps.sampleCount, 65001);
    EXPECT_EQ(f.ps.endOfFlight, 1);
    EXPECT_EQ(f.ps.repeatCount, 0);
    EXPECT_EQ(f.Lines().size(), 3U);
    f.ps.repeatCount = 1;  // the record's own line still follows
    WriteSampleLines(f.ps);
    EXPECT_EQ(f.ps.sampleCount, 65002);
    EXPECT_EQ(f.Lines().size(), 4U);
}

TEST(WriteSampleLinesTest, WithoutAnOpenFileCountsButWritesNothing) {
    SampleLineFixture f;
    f.ps.csvFileOpen = false;
    f.ps.repeatCount = 2;
    WriteSampleLines(f.ps);
    EXPECT_EQ(f.ps.sampleCount, 2);
    EXPECT_EQ(f.files.files["F00001.CSV"], "");
}

TEST(WriteSampleLinesTest, DecodedChangesReachTheNextLine) {
    SampleLineFixture f;
    f.ps.repeatCount = 1;
    WriteSampleLines(f.ps);
    f.ps.presenceMap = {0x01, 0, 0, 0, 0, 0, 0, 0};  // E1 -5
    f.ps.signMap = {0x01, 0, 0, 0, 0, 0};
    f.ps.valueBytes[0] = 5;
    DecodeRecord(f.ps);
    f.ps.repeatCount = 1;
    WriteSampleLines(f.ps);
    ASSERT_EQ(f.Lines().size(), 2U);
    EXPECT_EQ(f.Lines()[1], R"("00:00:04",235,0,240,240,24,24,24,240,24,0,"S")");
}

// Lines reuse the texts of the columns a record did not change; a whole flight of changes,
// marks and spreads must read the same as when every line is formatted from scratch.
TEST(WriteSampleLinesTest, ReusedFieldTextsMatchFreshOnes) {
    for (bool twin : {false, true}) {
        const std::uint32_t config = twin ? 0x08FFFFFDU : 0x7FFFFFFFU;
        sample::SampleEncoder encoder(twin, config);
        sample::FlightStart start = testing::kFlight12;
        start.config = config;
        std::string flight = sample::FlightHeaderBytes(start);
        sample::SampleEncoder::Columns v = encoder.Current();
        std::mt19937 random(7);
        std::uniform_int_distribution<int> column(2, 49);
        std::uniform_int_distribution<int> change(-300, 300);
        for (int record = 0; record < 400; ++record) {
            for (int n = 0; n < 4; ++n) {
                const auto c = static_cast<std::size_t>(column(random));
                const int d = change(random);
                if (d > 280) {
                    v[c] = std::nullopt;
                } else {
                    v[c] = v[c].value_or(240) + d;
                }
            }
            flight += encoder.Encode(v, static_cast<std::uint8_t>(record % 3));
        }
        FlightFixture cached(twin);
        FlightFixture fresh(twin);
        fresh.rebuildEveryLine = true;
        const std::string csv = cached.DecodeFlight(flight);
        EXPECT_GT(CsvLines(csv).size(), 800U);
        EXPECT_EQ(csv, fresh.DecodeFlight(flight)) << (twin ? "twin" : "single");
    }
}

}  // namespace
}  // namespace tarvex

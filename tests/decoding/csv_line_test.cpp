#include "decoding/csv_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "decoding/record_decode.h"
#include "flight_fixture.h"

namespace tarvex {
namespace {

using testing::CsvLines;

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
        SampleClock clock{static_cast<std::uint8_t>(c.h), static_cast<std::uint8_t>(c.m),
                          static_cast<std::uint8_t>(c.s)};
        AdvanceSampleClock(clock);
        EXPECT_EQ(TimeText(clock.sampleHour, clock.sampleMinute, clock.sampleSecond),
                  TimeText(c.h2, c.m2, c.s2));
    }
}

// A single-engine flight showing BAT, E1, OAT, FF/USD, RPM/HP, MAP, CLD, DIF and MARK, its
// lines written from 23:59:58 on.
struct SampleLineFixture : FlightObserver {
    FlightColumns columns = SelectFlightColumns(
        LoadChannelTable(0), 1U | (1U << 2) | (1U << 25) | (1U << 26) | (1U << 27) | (1U << 30));
    SampleLineWriter writer{{23, 59, 58}, 0};
    StringSink csv;
    std::vector<std::uint16_t> sampleNumbers;

    void OnSample(const Sample& sample) override { sampleNumbers.push_back(sample.sampleNumber); }
    // A column value as a decoded record leaves it.
    void Set(int column, std::int32_t value) { columns.columnTable[column].value = value; }
    void Write(std::uint8_t repeatCount, bool toFile = true) {
        writer.WriteSampleLines(columns, repeatCount, toFile ? &csv : nullptr, *this);
        EXPECT_EQ(repeatCount, 0);
    }
    std::vector<std::string> Lines() { return CsvLines(csv.Bytes()); }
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
    f.columns.columnTable[31].notAvailable = 255;
    f.Write(1);
    f.Set(35, 1);
    f.Set(28, 140);
    f.Write(1);
    EXPECT_EQ(f.Lines(), (std::vector<std::string>{
                             R"("23:59:58",1400,0,-20,5,14.1,12.3,.5,"NA",295,0,"")",
                             R"("00:00:04",1400,0,-20,5,14,12.3,.5,"NA",295,0,"S")",
                         }));
    EXPECT_EQ(f.csv.Bytes().substr(0, 12), "\"23:59:58\",1");
    EXPECT_NE(f.csv.Bytes().find("\"\"\r\n\"00:00:04\""), std::string::npos);
    // Fuel columns in whole units when the fuel line's first field is not 0.
    SampleLineWriter whole({0, 0, 0}, 1);
    StringSink wholeCsv;
    std::uint8_t once = 1;
    whole.WriteSampleLines(f.columns, once, &wholeCsv, f);
    EXPECT_EQ(CsvLines(wholeCsv.Bytes())[0], R"("00:00:00",1400,0,-20,5,14,123,5,"NA",295,0,"S")");
}

// The numbers of a whole column (E1) and of a tenths one (BAT), on either side of the ready-made
// texts' reach and of each number of digits.
TEST(WriteSampleLinesTest, WritesWholeNumbersAndTenthsWithoutLeadingZero) {
    struct Case {
        std::int32_t value;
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
        {-2147483647 - 1, false, "-2147483648"},
        {-2147483647 - 1, true, "-214748364.8"},
        // Each number of digits, at its edges.
        {9, false, "9"},
        {10, false, "10"},
        {99, false, "99"},
        {100, false, "100"},
        {1007, false, "1007"},
        {9999, false, "9999"},
        {-9999, false, "-9999"},
        {10000, false, "10000"},
        {9999, true, "999.9"},
        {-9999, true, "-999.9"},
        {10000, true, "1000"},
        {99999, true, "9999.9"},
        {100000, true, "10000"},
        {100005, true, "10000.5"},
    };
    for (const Case& c : cases) {
        SampleLineFixture f;
        const int column = c.tenths ? 28 : 2;  // BAT or E1
        f.Set(column, c.value);
        f.Write(1);
        const std::string line = f.Lines().at(0);
        // "23:59:58",E1,DIF,CLD,OAT,BAT,...
        std::vector<std::string> fields;
        for (std::size_t at = 0, comma = 0; comma != std::string::npos; at = comma + 1) {
            comma = line.find(',', at);
            fields.push_back(line.substr(at, comma - at));
        }
        EXPECT_EQ(fields.at(c.tenths ? 5 : 1), c.text) << c.value << (c.tenths ? " tenths" : "");
    }
}

TEST(WriteSampleLinesTest, RepeatsTheCurrentValuesWithAdvancingTimes) {
    SampleLineFixture f;
    f.Write(3);
    EXPECT_EQ(f.writer.SampleCount(), 3);
    EXPECT_EQ(f.sampleNumbers, (std::vector<std::uint16_t>{1, 2, 3}));
    const std::string fields = R"(,240,0,240,240,24,24,24,240,24,0,"S")";
    EXPECT_EQ(f.Lines(), (std::vector<std::string>{"\"23:59:58\"" + fields, "\"00:00:04\"" + fields,
                                                   "\"00:00:10\"" + fields}));
}

TEST(WriteSampleLinesTest, StopsAfterTheLineLimitEvenInARepeatRun) {
    SampleLineFixture f;
    while (f.writer.SampleCount() + 255 <= 64998) f.Write(255, false);
    f.Write(static_cast<std::uint8_t>(64998 - f.writer.SampleCount()), false);
    ASSERT_EQ(f.writer.SampleCount(), 64998);
    EXPECT_FALSE(f.writer.LineLimitPassed());
    f.Write(5);
    EXPECT_EQ(f.writer.SampleCount(), 65001);
    EXPECT_TRUE(f.writer.LineLimitPassed());
    EXPECT_EQ(f.Lines().size(), 3U);
    f.Write(1);  // the record's own line still follows
    EXPECT_EQ(f.writer.SampleCount(), 65002);
    EXPECT_EQ(f.Lines().size(), 4U);
}

TEST(WriteSampleLinesTest, WithoutASinkCountsButWritesNothing) {
    SampleLineFixture f;
    f.Write(2, false);
    EXPECT_EQ(f.writer.SampleCount(), 2);
    EXPECT_EQ(f.sampleNumbers.size(), 2U);
    EXPECT_EQ(f.csv.Bytes(), "");
}

TEST(WriteSampleLinesTest, DecodedChangesReachTheNextLine) {
    SampleLineFixture f;
    f.Write(1);
    Record record;
    record.presenceMap = {0x01, 0, 0, 0, 0, 0, 0, 0};  // E1 -5
    record.signMap = {0x01, 0, 0, 0, 0, 0};
    record.valueBytes[0] = 5;
    DecodeRecord(record, f.columns);
    f.Write(1);
    ASSERT_EQ(f.Lines().size(), 2U);
    EXPECT_EQ(f.Lines()[1], R"("00:00:04",235,0,240,240,24,24,24,240,24,0,"S")");
}

// A field as the CSV shows it, made the plain way: a tenths value divided by 10 in floating
// point and printed with up to 15 significant digits, a 0 before the point left out.
std::string FreshField(const CsvColumn& column, std::uint8_t fuelFlowFormat) {
    if (column.notAvailable != 0) return "\"NA\"";
    if (column.kind == 35) return column.value != 0 ? "\"S\"" : "\"\"";
    const bool tenths =
        column.kind == 0 || column.kind == 30 || (column.kind == 27 && fuelFlowFormat == 0);
    char text[32];
    std::snprintf(text, sizeof text, "%.15g",
                  tenths ? column.value / 10.0 : static_cast<double>(column.value));
    std::string field = text;
    if (field.rfind("0.", 0) == 0) field.erase(0, 1);
    if (field.rfind("-0.", 0) == 0) field.erase(1, 1);
    return field;
}

// Every sample line as the per-sample hook sees it, each field made the plain way.
struct FreshLines : testing::FlightFixture {
    using FlightFixture::FlightFixture;
    std::string lines;
    void OnSample(const Sample& sample) override {
        lines +=
            "\"" +
            TimeText(sample.time.sampleHour, sample.time.sampleMinute, sample.time.sampleSecond) +
            "\"";
        for (int c = 1; c < kCsvColumns; ++c) {
            const CsvColumn& column = sample.columns.columnTable[static_cast<std::size_t>(c)];
            if (column.inUse != 0) lines += "," + FreshField(column, values.fuelFlowFormat);
        }
        lines += "\r\n";
    }
};

// Lines are formatted by per-flight plans and repeated lines copied; a whole flight of changes,
// marks, repeats and spreads must read the same as every field made the plain way.
TEST(WriteSampleLinesTest, PlannedAndCopiedLinesMatchFreshOnes) {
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
        FreshLines f(twin);
        const std::string csv = f.DecodeFlight(flight);
        const std::size_t headerEnd = csv.find("\r\n\"14:02:36\"");
        ASSERT_NE(headerEnd, std::string::npos);
        EXPECT_GT(CsvLines(csv).size(), 800U);
        EXPECT_EQ(csv.substr(headerEnd + 2), f.lines) << (twin ? "twin" : "single");
    }
}

}  // namespace
}  // namespace tarvex

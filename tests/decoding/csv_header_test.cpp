/*
 * Checks the CSV text of a flight: the header lines, the heading row, the data lines and the
 * duration that is filled in last. Some tests decode encoded flights through HeaderFixture, while
 * others write just the header with WriteCsvHeader. That call returns the position of the blank
 * duration field, which FinishCsvFile needs once the number of lines is known. The patch must fit
 * the blanks exactly, because the text after it is already written.
 */
#include "decoding/csv_header.h"

#include <gtest/gtest.h>

#include "decoding/csv_texts.h"
#include "flight_fixture.h"
#include "generator/flight_encoder.h"

namespace tarvex {
namespace {

using sample::SampleEncoder;
using testing::CsvLines;
using testing::FlightFixture;

using testing::kFlight12;

// monitorIdLine carries its own quotes, and the decoded file shows it unchanged as the second
// line.
struct HeaderFixture : FlightFixture {
    HeaderFixture() {
        values.aircraftId = "N4711Q";
        values.monitorIdLine = "\"QDX-700  V3.10 banner\"";
    }
};

// The header block of a flight with the given columns, in memory.
struct HeaderBlock {
    StringSink csv;
    // Where the duration goes in csv; FinishCsvFile has to be given this together with the same
    // sink.
    std::int64_t durationPos = 0;
    explicit HeaderBlock(std::uint32_t config) {
        HeaderValues values;
        values.aircraftId = "N4711Q";
        FlightHeader flight;
        flight.flightConfig = config;
        durationPos = WriteCsvHeader(csv, CsvHeaderFieldsOf(values, 3, 15, 1999, ""), flight,
                                     SelectFlightColumns(LoadChannelTable(0), config));
    }
};

TEST(DurationPictureTest, TwoDecimalsHalfUpRightAlignedInSix) {
    struct Case {
        float hours;
        const char* text;
    };
    // Rounding works on the stored float: 0.125 is exact and goes up to 0.13, while 108.335 is
    // held as about 108.334999 and goes down. A small negative keeps its sign, so -1/600 reads
    // -0.00.
    const Case cases[] = {
        {1.5F, "  1.50"},     {0.25F, "  0.25"},          {0.0F, "  0.00"},    {1.0F, "  1.00"},
        {0.125F, "  0.13"},   {0.375F, "  0.38"},         {2.675F, "  2.67"},  // float 2.67499995
        {108.335F, "108.33"}, {-1.0F / 600.0F, " -0.00"}, {99.999F, "100.00"},
    };
    for (const Case& c : cases) EXPECT_EQ(DurationPicture(c.hours), c.text) << c.hours;
    // Held as slightly more than 12.345, so this one rounds up.
    EXPECT_EQ(DurationPicture(12.345F), " 12.35");
}

// A code outside 0 to 3 gives an empty text and no failure. The leading spaces belong to the label
// and set it off from the units before it.
TEST(FuelUnitTextTest, FourCodesHaveALabel) {
    EXPECT_EQ(FuelUnitText(0), "     F/F GPH");
    EXPECT_EQ(FuelUnitText(1), "     F/F LPH");
    EXPECT_EQ(FuelUnitText(2), "     F/F PPH");
    EXPECT_EQ(FuelUnitText(3), "     F/F KPH");
    EXPECT_EQ(FuelUnitText(4), "");
    EXPECT_EQ(FuelUnitText(-1), "");
}

// A whole flight through header, records and finish, compared byte for byte.
TEST(CsvFileTest, WholeFlightIsWrittenExactly) {
    SampleEncoder encoder(false, kFlight12.config);
    SampleEncoder::Columns v = encoder.Current();
    std::string flight = sample::FlightHeaderBytes(kFlight12);
    v[2] = 1400;  // E1 two-byte change
    v[3] = std::nullopt;
    v[24] = 10;  // CLD
    flight += encoder.Encode(v, 1);
    std::string bad = encoder.Encode(v);  // unchanged; spoil its check byte and drop it
    // Flipping one bit is enough to make the check byte disagree with the record.
    bad.back() = static_cast<char>(bad.back() ^ 0x40);
    flight += bad;
    v[35] = 0;  // MARK cleared
    flight += encoder.Encode(v);

    HeaderFixture f;
    const std::string csv = f.DecodeFlight(flight);
    EXPECT_EQ(f.badRecords, 1);
    // The dropped record takes neither a line nor a time step: 14:02:42 is followed directly by
    // 14:02:48. Values not sent again carry over, so E1 stays at 1400 in the last line. DIF is
    // 1400 - 240 = 1160, with the NA column taking no part. Three lines last 2 * 6 = 12 seconds,
    // which shows as 0.00 hours.
    const std::string expected =
        "\"Tarvex     03-15-1999\"\r\n"
        "\"QDX-700  V3.10 banner\"\r\n"
        "\"Aircraft Number N4711Q\"\r\n"
        "\"Flight #12  03/15/99  14:02:36\"\r\n"
        "\"Eng Deg F     OAT Deg F  \"\r\n"
        "\"Duration   0.00 Hours  \"\r\n"
        "\"TIME\",\"E1\",\"E2\",\"E3\",\"E4\",\"E5\",\"E6\",\"E7\",\"E8\",\"E9\",\"C1\",\"DIF\","
        "\"CLD\",\"MARK\"\r\n"
        "\"14:02:36\",240,240,240,240,240,240,240,240,240,240,0,240,\"S\"\r\n"
        "\"14:02:42\",1400,\"NA\",240,240,240,240,240,240,240,240,1160,10,\"S\"\r\n"
        "\"14:02:48\",1400,\"NA\",240,240,240,240,240,240,240,240,1160,10,\"\"\r\n";
    EXPECT_EQ(csv, expected);
}

TEST(CsvFileTest, HeaderShowsSuffixUnitsAndFuelLabel) {
    HeaderFixture f;
    sample::FlightStart start = kFlight12;
    start.flightNumber = 123;
    start.config = 1U << 27;  // fuel flow, engine in Celsius
    start.unitByte = 0;
    f.values.fuelUnitCode = 2;
    f.csvSuffix = "A";
    std::string csv = f.DecodeFlight(sample::FlightHeaderBytes(start) + sample::RecordBytes({}));
    std::vector<std::string> lines = CsvLines(csv);
    ASSERT_GE(lines.size(), 7U);
    // The suffix follows the flight number directly, and the number is not padded with zeros as it
    // is in the file name.
    EXPECT_EQ(lines[3], "\"Flight #123A  03/15/99  14:02:36\"");
    EXPECT_EQ(lines[4], "\"Eng Deg C     OAT Deg C     F/F PPH\"");
    EXPECT_EQ(lines[6], "\"TIME\",\"DIF\",\"CLD\",\"FF\",\"USD\",\"MARK\"");
    f.values.fuelUnitCode = 9;  // no label for this code: the two spaces stay
    // Empties the sink, so that index 4 below falls in the second header.
    f.csv.Clear();
    csv = f.DecodeFlight(sample::FlightHeaderBytes(start) + sample::RecordBytes({}));
    EXPECT_EQ(CsvLines(csv)[4], "\"Eng Deg C     OAT Deg C  \"");
}

TEST(CsvFileTest, AQuoteInsideAHeaderFieldIsDoubled) {
    HeaderValues values;
    values.aircraftId = "N1\"";
    values.monitorModel = "7\"0";
    values.monitorVersion = "\"3.10\"";
    // Has to come after the model and version are set, as the second header line is expected to
    // show both.
    NoteMonitorIdentity(values);
    StringSink csv;
    WriteCsvHeader(csv, CsvHeaderFieldsOf(values, 3, 15, 1999, ""), FlightHeader{},
                   SelectFlightColumns(LoadChannelTable(0), 0));
    const std::vector<std::string> lines = CsvLines(csv.Bytes());
    ASSERT_GE(lines.size(), 3U);
    EXPECT_EQ(lines[1], "\"QDX-7\"\"0  V\"\"3.10\"\"  Engine Data\"");
    EXPECT_EQ(lines[2], "\"Aircraft Number N1\"\"\"");
    EXPECT_EQ(CsvFieldText("no quote, \r\n"), "no quote, \r\n");
    // Only the quotes inside the text are doubled, two becoming four; no enclosing pair is added,
    // and commas and line ends pass unchanged.
    EXPECT_EQ(CsvFieldText("\"\""), "\"\"\"\"");
}

TEST(CsvFileTest, HeadingRowFollowsColumnNumbers) {
    // Bit 0 selects BAT, yet BAT comes last of the three, since the order goes by column number
    // and not by bit. DIF, CLD and MARK appear without a bit of their own here.
    HeaderBlock block(1U | (1U << 23) | (1U << 25));  // BAT 28, CDT 26, OAT 25
    EXPECT_EQ(CsvLines(block.csv.Bytes())[6],
              "\"TIME\",\"DIF\",\"CLD\",\"OAT\",\"CDT\",\"BAT\",\"MARK\"");
}

TEST(FinishCsvFileTest, PatchesTheDurationForTheLinesWritten) {
    struct Case {
        std::uint16_t lines;
        const char* durationLine;
    };
    // 601 lines are 600 steps of 6 seconds, 3600 seconds or 1.00 hours. 65002 lines give 65001 * 6
    // / 3600 = 108.335, which shows as 108.33.
    const Case cases[] = {
        {1, "\"Duration   0.00 Hours  \""},
        {601, "\"Duration   1.00 Hours  \""},
        {0, "\"Duration  -0.00 Hours  \""},  // abandoned before its first line
        {65002, "\"Duration 108.33 Hours  \""},
    };
    for (const Case& c : cases) {
        HeaderBlock block(0);
        const std::string before = block.csv.Bytes();
        // The 15 blanks leave room for a space, the six-character picture, " Hours" and two
        // spaces: 1 + 6 + 6 + 2.
        EXPECT_EQ(CsvLines(before)[5], "\"Duration               \"");
        FinishCsvFile(block.csv, block.durationPos, c.lines);
        const std::string after = block.csv.Bytes();
        EXPECT_EQ(CsvLines(after)[5], c.durationLine);
        EXPECT_EQ(after.size(), before.size());
    }
}

TEST(FinishCsvFileTest, DurationCountsSixSecondsPerLineAfterTheFirst) {
    EXPECT_FLOAT_EQ(DurationHours(5), 4 * 6 / 3600.0F);
    EXPECT_FLOAT_EQ(DurationHours(601), 1.0F);
    // No lines means one step less than none, -6 / 3600 hours; the count must not wrap round to a
    // large positive value.
    EXPECT_LT(DurationHours(0), 0.0F);
}

}  // namespace
}  // namespace tarvex

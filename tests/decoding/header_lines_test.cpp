/*
 * Checks how the text lines at the start of a data file become HeaderValues. A line is first
 * checked, which gives its verdict, letter and body; then its body is split into at most eight
 * fields, and the letter decides which values they fill. The verdict does not stop the last step:
 * a damaged line still fills its values. Values gather over the lines taken, so later lines
 * overwrite or add to what earlier ones left.
 */
#include "decoding/header_lines.h"

#include <gtest/gtest.h>

#include <cmath>

#include "generator/flight_encoder.h"

namespace tarvex {
namespace {

// Holds the state of one file's header: values lasts over several Take calls, while line is
// replaced by each call.
struct LineFixture {
    HeaderValues values;
    HeaderLine line;
    // Checks, splits and takes one line as the driver does.
    void Take(const std::string& text) { line = TakeHeaderLine(text, values); }
    // Runs the check alone, so values stays as it was.
    std::uint8_t Check(const std::string& text) {
        line = CheckHeaderLine(text);
        return line.xorChecksum;
    }
};

TEST(CheckHeaderLineTest, VerdictOfEachKindOfLine) {
    struct Case {
        const char* line;
        int verdict;  // -1: fails with some value other than 0 and 255
    };
    // The check value is the XOR of the characters between "$" and "*": for "U,AB" that is 0x55 ^
    // 0x2C ^ 0x41 ^ 0x42 = 0x7A. The verdict is this XORed with the two digits read, so "7B"
    // leaves 1. 255 stands for a line with no "$", no "*" or no digits after it.
    const Case cases[] = {
        {"$U,AB*7A\r\n", 0}, {"$U,AB*7A\n", 0},  {"$U,AB*7A", 0},    {"junk $U,AB*7A\n", 0},
        {"$U,AB*7B\n", 1},   {"$U,AB*7a\n", -1}, {"$U,AB*7\n", -1},  {"U,AB*7A\n", 255},
        {"$U,AB\n", 255},    {"$U,AB*\n", 255},  {"$A,1,2*42\n", 0}, {"$D,12,345*75\n", 0},
    };
    for (const Case& c : cases) {
        LineFixture f;
        const std::uint8_t x = f.Check(c.line);
        if (c.verdict >= 0) {
            EXPECT_EQ(x, c.verdict) << c.line;
        } else {
            EXPECT_NE(x, 0) << c.line;
            EXPECT_NE(x, 255) << c.line;
        }
    }
}

TEST(CheckHeaderLineTest, SmallLetterCountsAsCapitalOnlyInFirstPlace) {
    LineFixture f;
    // "U" ^ "," ^ 0xC9 is 0xB0: a check value with a letter in the first place.
    EXPECT_EQ(f.Check("$U,\xC9*B0\n"), 0);
    EXPECT_EQ(f.Check("$U,\xC9*b0\n"), 0);
    // A small letter in second place is not folded: what remains is 0x20, the bit in which "a" and
    // "A" differ, and the line counts as damaged.
    EXPECT_EQ(f.Check("$U,AB*7a\n"), 0x20);
}

TEST(CheckHeaderLineTest, LetterAndBody) {
    LineFixture f;
    // The check digits are wrong here, yet letter and body are still given. The body starts behind
    // the "$" and keeps the "*", the digits and the line end.
    f.Check("xx$C,700,a,b,c,3.10*00\r\n");
    EXPECT_EQ(f.line.recordLetter, "C");
    EXPECT_EQ(f.line.lineBody, "C,700,a,b,c,3.10*00\r\n");
    f.Check("no dollar here\n");
    EXPECT_EQ(f.line.recordLetter, "");
    EXPECT_EQ(f.line.lineBody, "");
}

TEST(SplitHeaderFieldsTest, EightFieldsAtMost) {
    LineFixture f;
    f.line.lineBody = "A,1,2*42\r\n";
    SplitHeaderFields(f.line);
    EXPECT_EQ(f.line.lineFields, (std::array<std::string, 8>{"1", "2", "", "", "", "", "", ""}));
    f.line.lineBody = "A,1,2,3,4,5,6,7,8,9,10*00\n";
    SplitHeaderFields(f.line);
    EXPECT_EQ(f.line.lineFields,
              (std::array<std::string, 8>{"1", "2", "3", "4", "5", "6", "7", "8"}));
    // The letter and seven fields have been cut off the body; the eighth is copied up to its comma
    // but stays in front.
    EXPECT_EQ(f.line.lineBody, "8,9,10*00\n");
    f.line.lineBody = "U,N12\r\n";  // no "*": the last field runs to the end of the line
    SplitHeaderFields(f.line);
    EXPECT_EQ(f.line.lineFields[0], "N12\r\n");
}

// The longest numeric beginning counts and the rest is ignored, so "3.1.4" gives 3.1 and "1e"
// gives 1. Text without such a beginning gives 0, and so do "inf" and "nan", which strtod would
// accept.
TEST(NumericFieldValueTest, DecimalTextWithOptionalParts) {
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"760", 760}, {"760.0", 760}, {"0760", 760},  {"  7.6e2", 760}, {"-12", -12},
        {"+5", 5},    {".5", 0.5},    {"5.", 5},      {"12abc", 12},    {"1e", 1},
        {"", 0},      {"abc", 0},     {"-", 0},       {"inf", 0},       {"nan", 0},
        {" .x", 0},   {"3.1.4", 3.1}, {"2E3*", 2000}, {"1e-999", 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(NumericFieldValue(c.text), c.value) << c.text;
    EXPECT_TRUE(std::isinf(NumericFieldValue("1e999")));
}

TEST(TakeHeaderValuesTest, EachLetterFillsItsValues) {
    LineFixture f;
    f.Take(sample::HeaderLine("U,N4711Q"));
    f.Take(sample::HeaderLine("A,1,2"));
    f.Take(sample::HeaderLine("F,1,45,10,2954,0"));
    f.Take(sample::HeaderLine("T,3,15,99,14,2.6,0"));
    // The version is kept as text; as a number, "3.10" would lose its last zero.
    f.Take(sample::HeaderLine("C,760,1,2,3,3.10"));
    // The directory gives lengths in units of two bytes: 345 becomes 690. Each "D" line fills the
    // next free entry.
    f.Take(sample::HeaderLine("D,12,345"));
    f.Take(sample::HeaderLine("D,13,16351"));
    f.Take(sample::HeaderLine("L,0"));
    EXPECT_EQ(f.values.aircraftId, "N4711Q");
    EXPECT_EQ(f.values.alarmLimits, (std::array<std::int16_t, 8>{1, 2, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(f.values.fuelFlowFormat, 1);
    EXPECT_EQ(f.values.fuelUnitCode, 1);
    EXPECT_EQ(f.values.fuelMain, 45);
    EXPECT_EQ(f.values.fuelAux, 10);
    EXPECT_EQ(f.values.fuelKFactor, 2954);
    EXPECT_EQ(f.values.downloadMonth, 3);
    EXPECT_EQ(f.values.downloadYear, 99);
    EXPECT_EQ(f.values.downloadMinute, 3);  // rounded
    EXPECT_EQ(f.values.monitorModel, "760");
    EXPECT_EQ(f.values.monitorVersion, "3.10");
    EXPECT_EQ(f.values.flightCount, 2);
    EXPECT_EQ(f.values.dirFlightLength[0], 690U);
    EXPECT_EQ(f.values.dirFlightLength[1], 32702U);
}

TEST(TakeHeaderValuesTest, ValueTooBigForItsTargetKeepsThePreviousOne) {
    LineFixture f;
    f.Take(sample::HeaderLine("T,3,15,99,14,2"));
    // 300 and -1 do not fit and leave 3 and 15 standing, while 99.6 is rounded to 100.
    f.Take(sample::HeaderLine("T,300,-1,99.6,14,2"));
    EXPECT_EQ(f.values.downloadMonth, 3);
    EXPECT_EQ(f.values.downloadDay, 15);
    EXPECT_EQ(f.values.downloadYear, 100);
    // The limits are 16-bit: 32768 is one too many, and 1e999 reads as infinity, so both entries
    // keep their 0.
    f.Take(sample::HeaderLine("A,32767,-32768,32768,1e999"));
    EXPECT_EQ(f.values.alarmLimits[0], 32767);
    EXPECT_EQ(f.values.alarmLimits[1], -32768);
    EXPECT_EQ(f.values.alarmLimits[2], 0);
    EXPECT_EQ(f.values.alarmLimits[3], 0);
    f.values.dirFlightLength[0] = 77;  // left from an earlier file
    // Directory entries differ: 2147483648 is one above the signed 32-bit range, and the flight is
    // still counted, but with length 0 instead of the stale 77.
    f.Take(sample::HeaderLine("D,1,2147483648"));
    EXPECT_EQ(f.values.flightCount, 1);
    EXPECT_EQ(f.values.dirFlightLength[0], 0U);
}

TEST(TakeHeaderValuesTest, DirectoryHoldsAtMost129Flights) {
    LineFixture f;
    // The last two of the 131 lines find the directory full and are dropped.
    for (int i = 0; i < 131; ++i) f.Take(sample::HeaderLine("D," + std::to_string(i) + ",8"));
    EXPECT_EQ(f.values.flightCount, 129);
    EXPECT_EQ(f.values.dirFlightLength[128], 16U);
}

TEST(TakeHeaderValuesTest, OtherLettersAndLinesWithoutDollarChangeNothing) {
    LineFixture f;
    f.Take(sample::HeaderLine("U,N1"));
    // Without a "$" the line has no letter, so nothing is filled; the two lines below pass their
    // check but have letters that fill nothing.
    f.Take("U,N2*00\n");
    f.Take(sample::HeaderLine("X,N3"));
    f.Take(sample::HeaderLine("E,N4"));
    EXPECT_EQ(f.values.aircraftId, "N1");
}

TEST(CheckHeaderLineTest, ALineLongerThanAnyRealOneIsDamagedAndGivesItsFirstBytes) {
    // "$U," + id + "*XX\r\n": 8 bytes besides the id, each line with its right check digits.
    const std::string longest(kMaxHeaderLineLength - 8, 'N');
    LineFixture f;
    f.Take(sample::HeaderLine("U," + longest));
    EXPECT_EQ(f.line.xorChecksum, 0);
    EXPECT_EQ(f.values.aircraftId, longest);

    // One byte over the limit gives 255 although the check digits are right. The byte cut off is
    // the final line feed, so the "*" that ends the field is still there.
    const std::string line = sample::HeaderLine("U," + longest + "Q");
    ASSERT_EQ(line.size(), kMaxHeaderLineLength + 1);
    f.Take(line);
    EXPECT_EQ(f.line.xorChecksum, 255);
    EXPECT_EQ(f.line.recordLetter, "U");
    // The line is used as a damaged line is: its field, which ends at the "*" kept.
    EXPECT_EQ(f.values.aircraftId, longest + "Q");

    f.Take("$L" + std::string(1000000, '\0'));
    EXPECT_EQ(f.line.xorChecksum, 255);
    EXPECT_EQ(f.line.recordLetter, "L");
    // The "$" counts towards the limit but is not part of the body, hence one less.
    EXPECT_EQ(f.line.lineBody.size(), kMaxHeaderLineLength - 1);
}

}  // namespace
}  // namespace tarvex

/*
 * Checks generated data files from two sides: their raw layout, and what the real reading code
 * makes of them. The layout tests pass the result of GenerateDataFile through WalkDataFile and
 * compare header letters, block lengths, check values and flags with the options that were set.
 * The value tests run a file through the de-compress steps on an in-memory platform, split the CSV
 * text and hold the readings against the ranges in kPlausible. Other tests cover refused options,
 * dates that run past midnight, the aircraft id and repeatability. The tests share only constants,
 * so their order does not matter.
 */
#include "generator/data_file_generator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <span>
#include <stdexcept>

#include "conversion/decompress_driver.h"
#include "data_file_walk.h"
#include "decoding/data_file.h"
#include "support/test_decompress.h"

namespace tarvex {
namespace {

using sample::GenerateDataFile;
using sample::GeneratorOptions;
using testing::WalkDataFile;
using testing::WalkedFile;

// Joins bytes 2 to 5 of a flight block into one 32-bit value. The low word comes first, but within
// each word the high byte does: 00 01 18 00 gives 0x18000001, with bits 28 and 27 set.
std::uint32_t ConfigOf(const std::string& block) {
    // The cast to uint8_t comes first because a plain char may be signed: 0x80 would otherwise
    // widen to 0xFFFFFF80 and spoil the other bytes.
    auto b = [&](int i) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(block[i])); };
    return (b(2) << 8 | b(3)) | (b(4) << 8 | b(5)) << 16;
}

// One kind of file to generate. The name becomes part of the test's name, so it must be unique and
// hold only letters and digits; bytesPerFlight is an upper bound, not an exact size.
struct Shape {
    const char* name;
    bool twin;
    bool fuel;
    int flights;
    std::size_t bytesPerFlight;
};

class GeneratedFileLayout : public ::testing::TestWithParam<Shape> {};

// Walks the file from its header lines to the closing line, then into each flight's block, so a
// wrong length shows up at the line after it as well.
TEST_P(GeneratedFileLayout, FollowsTheDataFileRules) {
    const Shape shape = GetParam();
    GeneratorOptions options;
    options.twinEngine = shape.twin;
    options.fuelFlow = shape.fuel;
    options.flights = shape.flights;
    options.bytesPerFlight = shape.bytesPerFlight;
    options.firstFlightNumber = 40;
    const WalkedFile file = WalkDataFile(GenerateDataFile(options));

    std::string letters;
    for (const auto& line : file.header) {
        letters += line.letter;
        EXPECT_TRUE(line.checksumPasses) << "line " << line.letter;
    }
    // One "D" line per flight stands between the fixed lines: three flights give "UAFTCDDDL", none
    // gives "UAFTCL". The indexes 4 ("C") and 5 + i (flight i's "D") used below rest on this
    // order.
    EXPECT_EQ(letters, "UAFTC" + std::string(static_cast<std::size_t>(shape.flights), 'D') + "L");
    EXPECT_EQ(file.header[4].fields.at(0), shape.twin ? "760" : "700");
    // The closing line stands right where the "D" lengths say the blocks end.
    ASSERT_TRUE(file.closing.has_value());
    EXPECT_EQ(file.closing->letter, "E");
    EXPECT_TRUE(file.closing->checksumPasses);
    EXPECT_TRUE(file.endsAfterClosing);

    ASSERT_EQ(file.flights.size(), static_cast<std::size_t>(shape.flights));
    for (std::size_t i = 0; i < file.flights.size(); ++i) {
        SCOPED_TRACE("flight " + std::to_string(i));
        const auto& flight = file.flights[i];
        const auto& dLine = file.header[5 + i];
        // The "D" line counts 16-bit words, so a block of 128 bytes is listed as 64.
        EXPECT_EQ(flight.block.size(), 2 * std::stoul(dLine.fields.at(1)));
        EXPECT_EQ(flight.block.size() % 2, 0U);
        // A block may fall short of the size asked for by up to 256 bytes but never exceed it: for
        // 4000, from 3744 to 4000.
        EXPECT_LE(flight.block.size(), shape.bytesPerFlight);
        EXPECT_GE(flight.block.size() + 256, shape.bytesPerFlight);

        std::uint8_t headerXor = 0;
        // The first 15 bytes carry their own check: XORed together they must cancel to 0, so one
        // altered byte is noticed.
        for (int b = 0; b < 15; ++b) headerXor ^= static_cast<std::uint8_t>(flight.block[b]);
        EXPECT_EQ(headerXor, 0);
        // The flight number is stored high byte first: 40 is 00 28 in hex. It must agree with the
        // number in the "D" line.
        int number = static_cast<std::uint8_t>(flight.block[0]) * 256 +
                     static_cast<std::uint8_t>(flight.block[1]);
        EXPECT_EQ(number, 40 + static_cast<int>(i));
        EXPECT_EQ(dLine.fields.at(0), std::to_string(number));
        std::uint32_t config = ConfigOf(flight.block);
        // The shift binds tighter than the &, so each line tests a single bit. Bit 28 is set for
        // every shape, bit 27 follows fuel flow, and bit 26 is set for a single engine, hence the
        // negated twin.
        EXPECT_TRUE(config & 1U << 28);
        EXPECT_EQ((config & 1U << 27) != 0, shape.fuel);
        EXPECT_EQ((config & 1U << 26) != 0, !shape.twin);

        EXPECT_TRUE(flight.recordsFillBlock);
        ASSERT_FALSE(flight.records.empty());
        for (const auto& record : flight.records) {
            EXPECT_EQ(record.xorOfAllBytes, 0);
            EXPECT_EQ(record.flags, record.flagsCopy);
        }
    }
}

// The shapes include both ends of the size range, 128 and kMaxBytesPerFlight, and a file with no
// flights, where the loop over blocks does not run and only the header and closing lines are
// checked.
INSTANTIATE_TEST_SUITE_P(
    Shapes, GeneratedFileLayout,
    ::testing::Values(Shape{"single", false, true, 3, 4000}, Shape{"twin", true, true, 2, 6000},
                      Shape{"noFuel", false, false, 2, 3000}, Shape{"tiny", true, true, 1, 128},
                      Shape{"largest", true, true, 1, sample::kMaxBytesPerFlight},
                      Shape{"none", false, true, 0, 4000}),
    [](const auto& param) { return std::string(param.param.name); });

// Guards the variety of the generated records: a generator that wrote only plain, small, positive
// changes could pass the layout test yet leave much of a decoder untried.
TEST(GeneratedRecords, UseRepeatsSignsAndTwoByteChanges) {
    GeneratorOptions options;
    options.flights = 2;
    options.bytesPerFlight = 20000;
    const WalkedFile file = WalkDataFile(GenerateDataFile(options));
    int repeats = 0, negative = 0, highBytes = 0, records = 0;
    for (const auto& flight : file.flights) {
        for (const auto& r : flight.records) {
            ++records;
            repeats += r.repeatCount > 0;
            // Counts sign bytes that are not zero, not records, so one record can add several.
            for (std::uint8_t s : r.sign) negative += s != 0;
            // The E channels' high bytes sit in group 6 of the single-engine table.
            highBytes += r.presence[6] != 0;
        }
    }
    EXPECT_GT(records, 500);
    // The bounds grow with the file: 1000 records need more than 50 with a repeat count and more
    // than 200 sign bytes in use.
    EXPECT_GT(repeats, records / 20);
    EXPECT_GT(negative, records / 5);
    // Every flight's first record lifts the E channels from their start values.
    EXPECT_GE(highBytes, 2);
}

// Output depends on the options alone, seed included. The fixed bounds in the other tests rely on
// that, since a result that varied between runs could cross them by chance.
TEST(GenerateDataFile, SameSeedSameBytesOtherSeedOtherBytes) {
    GeneratorOptions options;
    options.bytesPerFlight = 3000;
    const std::string first = GenerateDataFile(options);
    EXPECT_EQ(first, GenerateDataFile(options));
    options.seed = 2;
    EXPECT_NE(first, GenerateDataFile(options));
}

TEST(GenerateDataFile, RefusesOptionsOutOfRange) {
    // Applies one change to otherwise default options, so a refusal can be put down to the fields
    // that the case sets.
    auto with = [](auto change) {
        GeneratorOptions options;
        change(options);
        return options;
    };
    // Limits are tried just outside, as with 127 bytes. The dates include 29 February in 2003, no
    // leap year, and in 1900, which divides by 100 but not by 400.
    const std::vector<GeneratorOptions> bad = {
        with([](GeneratorOptions& o) { o.flights = 130; }),
        with([](GeneratorOptions& o) { o.flights = -1; }),
        with([](GeneratorOptions& o) { o.bytesPerFlight = 127; }),
        with([](GeneratorOptions& o) { o.bytesPerFlight = 130001; }),
        with([](GeneratorOptions& o) { o.month = 13; }),
        with([](GeneratorOptions& o) { o.year = 2028; }),
        with([](GeneratorOptions& o) { o.aircraftId = "N1,2"; }),
        with([](GeneratorOptions& o) { o.aircraftId = "N1*"; }),
        with([](GeneratorOptions& o) { o.aircraftId = "N1\r"; }),
        with([](GeneratorOptions& o) { o.aircraftId = "N\xC3\x96"; }),
        with([](GeneratorOptions& o) {
            // One character over the limit; an id of exactly kLongestAircraftId is accepted, as
            // the aircraft id test shows.
            o.aircraftId = std::string(sample::kLongestAircraftId + 1, 'N');
        }),
        with([](GeneratorOptions& o) { o.month = 2, o.day = 29, o.year = 2003; }),
        with([](GeneratorOptions& o) { o.month = 2, o.day = 29, o.year = 1900; }),
        with([](GeneratorOptions& o) { o.month = 4, o.day = 31; }),
        // The eighth flight would start on New Year's Day 2028, past a flight header's years.
        with([](GeneratorOptions& o) { o.month = 12, o.day = 31, o.year = 2027, o.flights = 8; }),
    };
    for (std::size_t i = 0; i < bad.size(); ++i) {
        // The case number counts from 0 in the order of the list, so the New Year case is 14; a
        // case added in the middle shifts the later numbers.
        EXPECT_THROW(GenerateDataFile(bad[i]), std::invalid_argument) << "case " << i;
    }
}

// A flight's start date as its header holds it, "YYYY-MM-DD".
std::string StartDate(const std::string& block) {
    // Bytes 10 and 11 form one word, high byte first: 7 bits of years since 1900, 4 of month, 5 of
    // day. CE 70 is 103, 3 and 16, so 2003-03-16. Seven bits end at 127, which makes 2027 the last
    // year.
    const unsigned word =
        static_cast<std::uint8_t>(block[10]) * 256U + static_cast<std::uint8_t>(block[11]);
    char text[11];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", 1900 + (word >> 9), word >> 5 & 15U,
                  word & 31U);
    return text;
}

TEST(GenerateDataFile, LaterFlightsRunOnOverTheEndsOfMonthsAndYears) {
    // Flights start 2.5 hours apart from 08:30: the seventh at 23:30, the eighth the next day.
    struct Case {
        int year, month, day;
        const char* eighth;
    };
    // The cases cover an ordinary day, the ends of a 30-day month and of a year, and 28 February
    // both with and without a leap day after it.
    const Case cases[] = {
        {2003, 3, 15, "2003-03-16"}, {2003, 3, 28, "2003-03-29"}, {2003, 2, 28, "2003-03-01"},
        {2004, 2, 28, "2004-02-29"}, {2003, 4, 30, "2003-05-01"}, {2003, 12, 31, "2004-01-01"},
    };
    for (const Case& c : cases) {
        GeneratorOptions options;
        options.year = c.year, options.month = c.month, options.day = c.day;
        options.flights = 8;
        options.bytesPerFlight = 128;
        const WalkedFile file = WalkDataFile(GenerateDataFile(options));
        ASSERT_EQ(file.flights.size(), 8U);
        char first[11];
        std::snprintf(first, sizeof first, "%04d-%02d-%02d", c.year, c.month, c.day);
        // The seventh flight must still carry the first day's date; checking it as well catches a
        // date that moves on too early.
        EXPECT_EQ(StartDate(file.flights[6].block), first);
        EXPECT_EQ(StartDate(file.flights[7].block), c.eighth) << "from " << first;
    }
}

TEST(GenerateDataFile, TheAircraftIdReachesTheReaderUnchanged) {
    // Tries an empty id, one with punctuation that is allowed, "$" and the quote included, and one
    // of the greatest length. No header line may fail its check on account of them.
    for (const std::string& id :
         {std::string(), std::string("$N\"1 -~"), std::string(sample::kLongestAircraftId, 'N')}) {
        GeneratorOptions options;
        options.aircraftId = id;
        const std::string file = GenerateDataFile(options);
        const DataFileLayout layout = ReadDataFileLayout(
            std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
        EXPECT_EQ(layout.badHeaderLines, 0) << id;
        EXPECT_EQ(layout.values.aircraftId, id);
    }
}

// The CSV files the real de-compress steps make of a generated file, by name.
std::map<std::string, std::string> Decompress(const std::string& dataFile) {
    testing::DecompressPlatform t;
    t.files.files["R030315.DAT"] = dataFile;
    // Pressed once the fuel line's pause is over: a key typed during it is dropped.
    t.console.PushKey(13, 60'000);
    const DecompressResult result = t.DeCompress("R030315.DAT");
    EXPECT_EQ(result.badCheckValues, 0);
    EXPECT_EQ(result.flightsCutShort, 0);
    std::map<std::string, std::string> csv;
    for (const auto& [name, content] : t.files.files) {
        // The platform keeps input and output in the same map, so the data file itself has to be
        // left out of the result.
        if (name != "R030315.DAT") csv[name] = content;
    }
    return csv;
}

// Cuts text at each separator. Empty parts in the middle are kept but an empty last one is
// dropped: "a,,b," gives "a", "" and "b". A CSV text that ends in a line break therefore yields no
// empty last row.
std::vector<std::string> Split(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    for (std::size_t next; (next = text.find(separator, at)) != std::string_view::npos;
         at = next + separator.size()) {
        parts.emplace_back(text.substr(at, next - at));
    }
    if (at < text.size()) parts.emplace_back(text.substr(at));
    return parts;
}

// Both bounds are allowed values.
struct Plausible {
    double low, high;
};

// What an engine shows, by heading without its quotes and its L or R prefix.
const std::map<std::string, Plausible> kPlausible = {
    {"E1", {1260, 1540}}, {"E2", {1260, 1540}},  {"E3", {1260, 1540}},  {"E4", {1260, 1540}},
    {"E5", {1260, 1540}}, {"E6", {1260, 1540}},  {"C1", {295, 405}},    {"C2", {295, 405}},
    {"C3", {295, 405}},   {"C4", {295, 405}},    {"C5", {295, 405}},    {"C6", {295, 405}},
    {"OIL", {160, 220}},  {"OAT", {20, 70}},     {"BAT", {13.6, 14.4}}, {"FF", {4, 19}},
    {"USD", {0, 200}},    {"RPM", {1900, 2800}}, {"MAP", {15, 30}},     {"HP", {30, 95}},
    {"OILP", {55, 80}},   {"CLD", {-60, 60}},    {"DIF", {0, 280}},
};

// Expects a heading in quotes. In a twin's file "LE1" becomes E1, so both engines share one range;
// OAT, BAT and MARK carry no engine letter there and must keep their first character.
std::string ChannelName(std::string heading, bool twin) {
    heading = heading.substr(1, heading.size() - 2);
    if (twin && heading != "OAT" && heading != "BAT" && heading != "MARK") heading.erase(0, 1);
    return heading;
}

class GeneratedValues : public ::testing::TestWithParam<bool> {};

TEST_P(GeneratedValues, DecodeToPlausibleEngineReadings) {
    const bool twin = GetParam();
    GeneratorOptions options;
    options.twinEngine = twin;
    options.flights = 2;
    options.bytesPerFlight = 30000;
    options.seed = 7;
    const auto csv = Decompress(GenerateDataFile(options));
    ASSERT_EQ(csv.size(), 2U);
    int notAvailable = 0, lines = 0;
    for (const auto& [name, content] : csv) {
        SCOPED_TRACE(name);
        const auto rows = Split(content, "\r\n");
        ASSERT_GT(rows.size(), 100U);
        // Row 6, counted from 0, holds the headings and the readings start at row 7. Column 0 is
        // passed over below because it has no range.
        const auto headings = Split(rows[6], ",");
        for (std::size_t r = 7; r < rows.size(); ++r) {
            const auto fields = Split(rows[r], ",");
            ASSERT_EQ(fields.size(), headings.size()) << rows[r];
            ++lines;
            for (std::size_t c = 1; c < fields.size(); ++c) {
                const std::string channel = ChannelName(headings[c], twin);
                // A reading marked as not available has no number to convert, so it is counted and
                // skipped before std::stod, which throws on such text.
                if (fields[c] == "\"NA\"") {
                    ++notAvailable;
                    continue;
                }
                if (channel == "MARK") {
                    EXPECT_TRUE(fields[c] == "\"\"" || fields[c] == "\"S\"");
                    continue;
                }
                auto range = kPlausible.find(channel);
                // A heading missing from kPlausible stops the test, so a new column cannot go
                // unchecked.
                ASSERT_NE(range, kPlausible.end()) << "unexpected column " << headings[c];
                double value = std::stod(fields[c]);
                EXPECT_GE(value, range->second.low) << channel << " line " << r;
                EXPECT_LE(value, range->second.high) << channel << " line " << r;
            }
        }
    }
    // Without these two counts the test would also pass if the loops saw hardly any rows or never
    // met an "NA" field.
    EXPECT_GT(lines, 1000);
    EXPECT_GT(notAvailable, 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, GeneratedValues, ::testing::Values(false, true),
                         [](const auto& param) { return param.param ? "twin" : "single"; });

}  // namespace
}  // namespace tarvex

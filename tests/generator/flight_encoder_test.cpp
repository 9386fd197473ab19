/*
 * Checks the sample encoder by its bytes and by a round trip through FlightDecoder. The byte tests
 * compare header lines, flight headers and records with fixed strings. The round trips build
 * wanted column states with From and hand them to ExpectRoundTrip, which encodes them, decodes the
 * flight with an observer that copies the columns after each record, and compares both sides step
 * by step. The encoder keeps state between calls, so the order of the steps matters.
 */
#include "generator/flight_encoder.h"

#include <gtest/gtest.h>

#include "flight_fixture.h"

namespace tarvex {
namespace {

using sample::SampleEncoder;
using Columns = SampleEncoder::Columns;

// Every CSV column as the decoder holds it, nullopt when not in use or not available.
Columns DecodedColumns(const FlightColumns& columns) {
    Columns out{};
    for (std::size_t c = 0; c < out.size(); ++c) {
        const CsvColumn& column = columns.columnTable[c];
        // A column that is in use but marked not available comes out empty, the same as one not in
        // use, so comparing Columns cannot tell the two apart.
        if (column.inUse != 0 && column.notAvailable == 0) out[c] = column.value;
    }
    return out;
}

// Looks the column up in the same channel table the decoder is given. Columns written by classes
// 22 and 23 are exempt from the check against the wanted values; ExpectRoundTrip still compares
// them with what the encoder holds.
bool IsSpreadColumn(bool twin, std::size_t column) {
    for (const ChannelRow& row : LoadChannelTable(twin ? 255 : 0).channelTable) {
        if (row.csvColumn == column && (row.decodeClass == 22 || row.decodeClass == 23)) {
            return true;
        }
    }
    return false;
}

struct Step {
    Columns wanted;
    std::uint8_t repeat;
};

// Encodes the steps, decodes the resulting flight record by record and checks that after each
// step the decoder holds exactly what the encoder says it holds, and that the wanted values
// of the sampled columns arrived.
void ExpectRoundTrip(bool twin, std::uint32_t config, const std::vector<Step>& steps) {
    SampleEncoder encoder(twin, config);
    std::string flight = sample::FlightHeaderBytes({.config = config});
    std::vector<Columns> held;
    std::vector<int> recordCounts;
    for (const Step& step : steps) {
        flight += encoder.Encode(step.wanted, step.repeat);
        held.push_back(encoder.Current());
        recordCounts.push_back(encoder.LastRecordCount());
    }
    // The columns after every record, as the record loop leaves them.
    struct Snapshots : FlightObserver {
        const FlightDecoder* decoder = nullptr;
        std::vector<Columns> afterRecord;
        int badRecords = 0;
        void OnBadRecord() override { ++badRecords; }
        void OnRecordDone(const FlightProgress&) override {
            afterRecord.push_back(DecodedColumns(decoder->Columns()));
        }
    } snapshots;
    FlightDecoder decoder(testing::BytesOf(flight), static_cast<std::uint32_t>(flight.size()));
    snapshots.decoder = &decoder;
    ASSERT_TRUE(decoder.ReadHeader());
    decoder.SelectColumns(LoadChannelTable(twin ? 255 : 0), 0);
    EXPECT_EQ(DecodedColumns(decoder.Columns()), SampleEncoder(twin, config).Current());
    EXPECT_EQ(decoder.DecodeRecords(nullptr, snapshots), FlightEnd::Ended);
    EXPECT_EQ(snapshots.badRecords, 0);
    int expectedLines = 0;
    std::size_t records = 0;
    for (std::size_t s = 0; s < steps.size(); ++s) {
        records += static_cast<std::size_t>(recordCounts[s]);
        ASSERT_LE(records, snapshots.afterRecord.size()) << "step " << s;
        // One step may take several records, so its result is the snapshot after its last one:
        // with counts 1 and 3, step 1 ends at record 4, index 3.
        const Columns& decoded = snapshots.afterRecord[records - 1];
        EXPECT_EQ(decoded, held[s]) << "step " << s;
        for (std::size_t c = 2; c < 50; ++c) {
            if (encoder.InUse(static_cast<int>(c)) && !IsSpreadColumn(twin, c)) {
                EXPECT_EQ(decoded[c], steps[s].wanted[c]) << "step " << s << " column " << c;
            }
        }
        // Each record gives one sample and the repeat count adds its own: a step of one record
        // with repeat 3 gives 4.
        expectedLines += steps[s].repeat + recordCounts[s];
    }
    EXPECT_EQ(snapshots.afterRecord.size(), records);
    EXPECT_EQ(decoder.SampleCount(), expectedLines);
}

Columns From(const Columns& base,
             std::initializer_list<std::pair<int, std::optional<int>>> changes) {
    Columns out = base;
    for (auto [c, v] : changes) out[static_cast<std::size_t>(c)] = v;
    return out;
}

TEST(HeaderLineTest, AppendsUpperCaseCheckDigitsAndLineEnd) {
    // The digits are the XOR of the characters between $ and *: 55, 2C, 41 and 42 hex give 7A.
    EXPECT_EQ(sample::HeaderLine("U,AB"), "$U,AB*7A\r\n");
    EXPECT_EQ(sample::HeaderLine("D,12,345"), "$D,12,345*75\r\n");
}

TEST(FlightHeaderBytesTest, MatchesTheKnownHeader) {
    // The length is passed because the bytes start with a zero, which would end a plain C string
    // at once. The last byte, 44 hex, is the XOR of the 14 before it.
    const std::string expected("\x00\x0C\x0F\xFC\x10\x00\x00\x20\x00\x00\xC6\x6F\x70\x52\x44", 15);
    EXPECT_EQ(sample::FlightHeaderBytes(testing::kFlight12), expected);
}

TEST(RecordBytesTest, LaysOutFlagsMapsValuesAndCheckByte) {
    sample::RawRecord record;
    record.repeatCount = 2;
    record.presence[0] = 0x01;
    record.presence[6] = 0x01;
    record.sign[0] = 0x01;
    record.values = {0xFF, 0x04};
    // flags 0x41, copy, repeat, M0, M6, S0, values, check.
    const std::string expected("\x41\x41\x02\x01\x01\x01\xFF\x04\xF8", 9);
    // The check byte is the XOR of the eight bytes before it: the two 41s cancel, 02 and three 01s
    // give 03, FF makes it FC and 04 makes it F8.
    EXPECT_EQ(sample::RecordBytes(record), expected);
    record.flagsCopyOverride = 0x00;
    EXPECT_EQ(sample::RecordBytes(record)[1], '\0');
}

TEST(SampleEncoderTest, SingleEngineChangesRoundTrip) {
    // E1..E6, C1..C6, OIL, OAT, RPM/HP, FF/USD, BAT, MAP; engine in Fahrenheit.
    const std::uint32_t config = 0x000000FCU | 0x0001F800U | (1U << 20) | (1U << 25) | (1U << 26) |
                                 (1U << 27) | 1U | (1U << 30) | (1U << 28);
    Columns start = SampleEncoder(false, config).Current();
    Columns hot = From(start, {{2, 1400},
                               {3, 1350},
                               {4, 1390},
                               {31, 2450},
                               {33, 75},
                               {29, 123},
                               {28, 141},
                               {32, 2950},
                               {35, 0}});
    Columns cooler = From(hot, {{2, 1399}, {3, 1351}, {25, -20}, {22, 1000}});
    Columns missing = From(cooler, {{4, std::nullopt}, {11, std::nullopt}});
    // Column 4 comes back at the 1390 it had before it went missing, the case where there is no
    // difference left to send.
    Columns back = From(missing, {{4, 1390}, {11, 300}, {31, 0}});
    ExpectRoundTrip(false, config,
                    {{hot, 0}, {hot, 3}, {cooler, 1}, {missing, 0}, {missing, 2}, {back, 0}});
}

TEST(SampleEncoderTest, SplitsOnlyChangesTooBigForTheChannelsBytes) {
    SampleEncoder encoder(false, (1U << 2) | (1U << 20));  // E1 two bytes, OIL one byte
    Columns v = encoder.Current();
    // Counted from a starting value of 240, these are the largest changes two bytes and one byte
    // can hold, 65535 and 255, so one record is enough.
    v[2] = 240 + 65535;
    v[22] = 240 + 255;
    encoder.Encode(v);
    EXPECT_EQ(encoder.LastRecordCount(), 1);
    v[22] = 240 + 255 - 760;  // -760 in steps of at most 255
    encoder.Encode(v);
    EXPECT_EQ(encoder.LastRecordCount(), 3);
    v[22] = std::nullopt;
    encoder.Encode(v);
    v[22] = 240 + 255 - 760;  // back at the value held under the mark: +1, then -1
    encoder.Encode(v);
    // The wanted value equals the held one, -265, so the encoder goes to -264 and back, in two
    // records.
    EXPECT_EQ(encoder.LastRecordCount(), 2);
    EXPECT_EQ(encoder.Current()[22], v[22]);
}

TEST(SampleEncoderTest, TwinEngineChangesRoundTrip) {
    const std::uint32_t config = 0x000000FCU | 0x0001F800U | (1U << 21) | (1U << 27);
    Columns start = SampleEncoder(true, config).Current();
    Columns run = From(
        start, {{2, 1500}, {7, 1410}, {24, 1300}, {29, 1290}, {36, 70000}, {42, 12}, {14, -300}});
    Columns next = From(run, {{24, std::nullopt}, {2, 1000}, {36, 70001}});
    // The third step undoes the second: column 24 returns from missing at its old 1300, column 2
    // rises by 500 and column 36 falls by 1.
    ExpectRoundTrip(true, config, {{run, 5}, {next, 0}, {run, 0}});
}

}  // namespace
}  // namespace tarvex

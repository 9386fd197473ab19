#include "decoding/record_decode.h"

#include <gtest/gtest.h>

#include <random>

#include "flight_fixture.h"
#include "generator/flight_encoder.h"

namespace tarvex {
namespace {

using sample::RawRecord;
using sample::RecordBytes;
using testing::FlightFixture;

// Single-engine columns: E1 2, E2 3, E3 4, C1 11, DIF 23, RPM 31 (two bytes, group 5), OIL 22.
constexpr std::uint32_t kEgtsChtsOilRpm = 0x0000003CU | (1U << 11) | (1U << 20) | (1U << 26);

// The flight header the fixture puts before the records.
constexpr std::uint32_t kHeaderBytes = 15;

struct DecodeFixture : FlightFixture {
    explicit DecodeFixture(std::uint32_t config, bool twin = false)
        : FlightFixture(twin), config_(config) {}
    // Reads and applies the given records, as the record loop does.
    void Run(const std::vector<RawRecord>& records) {
        std::string all;
        for (const RawRecord& r : records) all += RecordBytes(r);
        Run(all);
    }
    void Run(const std::string& records) { RunRecords(records, config_); }
    bool Abandoned() const { return end != FlightEnd::Ended; }

  private:
    std::uint32_t config_;
};

RawRecord Change(int group, int bit, std::uint8_t value, bool negative = false) {
    RawRecord r;
    r.presence[group] = static_cast<std::uint8_t>(1U << bit);
    if (negative) r.sign[group] = static_cast<std::uint8_t>(1U << bit);
    r.values = {value};
    return r;
}

TEST(ReadRecordMapsTest, ReadsMapsOfFlaggedGroupsAndCountsValueBytes) {
    RawRecord r;
    r.repeatCount = 7;
    r.presence = {0x03, 0, 0x80, 0, 0, 0, 0xFF, 0};
    r.sign = {0x01, 0, 0x80, 0, 0, 0};
    r.values = std::vector<std::uint8_t>(11, 1);
    const std::string bytes = RecordBytes(r);
    ByteReader reader(testing::BytesOf(bytes), static_cast<std::uint32_t>(bytes.size()));
    Record record;
    record.recordFlags = reader.TakeCurrentByte(kFlagByte);
    reader.TakeFlightByte(kFlagByte);
    ReadRecordMaps(reader, record);
    EXPECT_EQ(record.presenceMap, (std::array<std::uint8_t, 8>{0x03, 0, 0x80, 0, 0, 0, 0xFF, 0}));
    EXPECT_EQ(record.signMap, (std::array<std::uint8_t, 6>{0x01, 0, 0x80, 0, 0, 0}));
    EXPECT_EQ(record.valueByteCount, 11);
    EXPECT_EQ(reader.BytesConsumed(), 3U + 3U + 2U);  // flags, copy, repeat; 3 presence; 2 sign
}

TEST(ReadRecordMapsTest, SpreadMapBytesPutsEachPackedByteInItsFlaggedGroup) {
    const std::uint8_t packed[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    for (unsigned flags = 0; flags < 256; ++flags) {
        std::uint64_t expected = 0;
        std::size_t next = 0;
        for (unsigned g = 0; g < 8; ++g) {
            if ((flags >> g) & 1U) expected |= std::uint64_t{packed[next++]} << (8 * g);
        }
        EXPECT_EQ(SpreadMapBytes(packed, static_cast<std::uint8_t>(flags)), expected) << flags;
    }
}

// A record with enough bytes after it is read in one go, the flight's last records byte by
// byte: for every flag byte, with random maps and values (zero bytes and high bytes among them)
// and with a good and a bad check byte, both reads leave the same columns.
TEST(ReadRecordMapsTest, RecordReadAtOnceDecodesAsReadByteByByte) {
    std::mt19937 random(31);
    auto byte = [&random] { return static_cast<std::uint8_t>(random() % 4 == 0 ? 0 : random()); };
    const std::string padding(21 * 4, '\0');  // 21 records without changes: 3 zero bytes, check 0
    for (bool twin : {false, true}) {
        for (unsigned flags = 0; flags < 256; ++flags) {
            RawRecord r;
            for (std::size_t g = 0; g < 8; ++g) {
                if (((flags >> g) & 1U) == 0) continue;
                r.presence[g] = g < 6 ? byte() : static_cast<std::uint8_t>(random() | 1U);
                if (g < 6) r.sign[g] = r.presence[g] == 0 ? 0xFF : byte();
                for (int b = std::popcount(r.presence[g]); b > 0; --b) r.values.push_back(byte());
            }
            for (bool badCheck : {false, true}) {
                std::string bytes = RecordBytes(r);
                if (badCheck) bytes.back() = static_cast<char>(bytes.back() ^ 0x40);
                DecodeFixture last(0xFFFFFFFFU, twin);
                last.Run(bytes);
                DecodeFixture atOnce(0xFFFFFFFFU, twin);
                atOnce.Run(bytes + padding);
                ASSERT_EQ(atOnce.badRecords, last.badRecords) << flags;
                for (int c = 0; c < kCsvColumns; ++c) {
                    EXPECT_EQ(atOnce.Value(c), last.Value(c)) << flags << " column " << c;
                    EXPECT_EQ(atOnce.NotAvailable(c), last.NotAvailable(c)) << flags << " " << c;
                }
            }
        }
    }
}

TEST(DecodeRecordTest, TwoByteChangeTakesItsSignFromTheLowBytePosition) {
    DecodeFixture f(kEgtsChtsOilRpm);
    RawRecord r;  // E1 low (0.0) 255, E1 high (6.0) 4, negative: -1279
    r.presence[0] = 0x01;
    r.presence[6] = 0x01;
    r.sign[0] = 0x01;
    r.values = {255, 4};
    RawRecord rpm;  // RPM low 5.1 and high 5.2; a sign bit on the high position is ignored
    rpm.presence[5] = 0x06;
    rpm.sign[5] = 0x04;
    rpm.values = {0x10, 0x08};
    RawRecord e2;  // E2 low (0.1) 0, high (6.1) 1: +256, available despite the zero low byte
    e2.presence[0] = 0x02;
    e2.presence[6] = 0x02;
    e2.values = {0, 1};
    f.Run({r, rpm, e2});
    EXPECT_EQ(f.Value(2), 240 - 1279);
    EXPECT_EQ(f.Value(31), 240 + 0x0810);
    EXPECT_EQ(f.Value(3), 240 + 256);
    EXPECT_FALSE(f.NotAvailable(3));
}

TEST(DecodeRecordTest, ZeroChangeMarksNotAvailableUntilANonZeroChange) {
    DecodeFixture f(kEgtsChtsOilRpm);
    f.Run({Change(0, 0, 20), Change(0, 0, 0, true), RawRecord{}});
    EXPECT_TRUE(f.NotAvailable(2));
    EXPECT_EQ(f.Value(2), 260);  // kept under the mark
    DecodeFixture g(kEgtsChtsOilRpm);
    g.Run({Change(0, 0, 20), Change(0, 0, 0), Change(0, 0, 5, true)});
    EXPECT_FALSE(g.NotAvailable(2));
    EXPECT_EQ(g.Value(2), 255);
}

TEST(DecodeRecordTest, PositionsWithoutAShownColumnStillTakeTheirValueBytes) {
    // 3.7 has no channel, 2.4 is BAT (not in use here), 1.0 is C1 (in use), 5.2 an RPM high
    // byte without its low byte: only C1 changes.
    DecodeFixture f(kEgtsChtsOilRpm);
    RawRecord r;
    r.presence[1] = 0x01;
    r.presence[2] = 0x10;
    r.presence[3] = 0x80;
    r.presence[5] = 0x04;
    r.values = {9, 50, 60, 70};  // ascending positions: 1.0, 2.4, 3.7, 5.2
    f.Run({r});
    EXPECT_EQ(f.Value(11), 249);
    EXPECT_EQ(f.Value(31), 240);
    EXPECT_EQ(f.badRecords, 0);
}

TEST(DecodeRecordTest, SpreadUsesTheAvailableEgtsAfterTheRecord) {
    DecodeFixture f(0x0000001CU);  // E1, E2, E3
    RawRecord r;
    r.presence[0] = 0x07;
    r.presence[6] = 0x03;
    r.values = {0x70, 0x46, 0, 0x04, 0x04};  // E1 +1136, E2 +1094 (two bytes), E3 marked
    f.Run({r});
    EXPECT_EQ(f.Value(2), 1376);
    EXPECT_EQ(f.Value(3), 1334);
    EXPECT_TRUE(f.NotAvailable(4));
    EXPECT_EQ(f.Value(23), 42);
    DecodeFixture g(0x0000000CU);  // E1 and E2; E2 marked: one valid EGT
    g.Run({Change(0, 0, 100), Change(0, 1, 0)});
    EXPECT_EQ(g.Value(23), 0);
}

TEST(DecodeRecordTest, TwinSpreadsKeepTheirSides) {
    DecodeFixture f(0x0000000CU, true);  // LE1, LE2, RE1, RE2
    RawRecord r;
    r.presence[0] = 0x01;  // LE1 +30
    r.presence[3] = 0x03;  // RE1 +5, RE2 -7
    r.sign[3] = 0x02;
    r.values = {30, 5, 7};
    f.Run({r});
    EXPECT_EQ(f.Value(18), 30);  // LDIF: 270 - 240
    EXPECT_EQ(f.Value(40), 12);  // RDIF: 245 - 233
}

TEST(DecodeRecordTest, BadCheckByteDropsTheRecord) {
    DecodeFixture f(kEgtsChtsOilRpm);
    std::string bytes = RecordBytes(Change(0, 0, 10));
    std::string bad = RecordBytes(Change(0, 1, 99));
    bad.back() = static_cast<char>(bad.back() ^ 0x01);
    bytes += bad + RecordBytes(Change(0, 1, 1, true));
    f.Run(bytes);
    EXPECT_EQ(f.badRecords, 1);
    EXPECT_FALSE(f.Abandoned());
    EXPECT_EQ(f.Value(2), 250);
    EXPECT_EQ(f.Value(3), 239);  // the dropped +99 never applied
    EXPECT_EQ(f.decoder->SampleCount(), 2);
}

TEST(DecodeRecordTest, DataEndingInsideARecordAbandonsItUnwritten) {
    DecodeFixture f(kEgtsChtsOilRpm);
    std::string bytes = RecordBytes(Change(0, 0, 10)) + RecordBytes(Change(0, 0, 10));
    bytes.pop_back();
    f.Run(bytes);
    EXPECT_EQ(f.end, FlightEnd::CutShort);
    EXPECT_EQ(f.Value(2), 250);
    EXPECT_EQ(f.decoder->SampleCount(), 1);
}

TEST(DecodeRecordTest, RecordAcrossTheBufferBoundaryDecodesAsContiguous) {
    DecodeFixture f(kEgtsChtsOilRpm);
    RawRecord filler;  // F = 0 records of 4 bytes up to just before the boundary
    std::string bytes;
    while (kHeaderBytes + bytes.size() + 4 <= kFlightBufferSize - 3) bytes += RecordBytes(filler);
    RawRecord r;
    r.presence[0] = 0x01;
    r.presence[6] = 0x01;
    r.sign[0] = 0x01;
    r.values = {255, 4};
    const std::size_t start = kHeaderBytes + bytes.size();
    bytes += RecordBytes(r);
    ASSERT_LT(start, kFlightBufferSize);
    ASSERT_GT(kHeaderBytes + bytes.size(), kFlightBufferSize);
    f.Run(bytes);
    EXPECT_EQ(f.end, FlightEnd::Ended);
    EXPECT_EQ(f.badRecords, 0);
    EXPECT_EQ(f.Value(2), 240 - 1279);
    EXPECT_EQ(f.decoder->Progress().bytesConsumed, kHeaderBytes + bytes.size());
}

}  // namespace
}  // namespace tarvex

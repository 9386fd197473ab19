/*
 * Checks how the 15 header bytes of a flight become a FlightHeader. The tests start from one known
 * header, change bytes in it and read it through a ByteReader. A failed check is left in
 * xorChecksum for the caller to judge, while data that ends too early throws FlightAbandoned, a
 * case for which FlightDecoder::ReadHeader returns false.
 */
#include "decoding/flight_header.h"

#include <gtest/gtest.h>

#include "decoding/csv_line.h"
#include "decoding/flight_decoder.h"
#include "flight_fixture.h"

namespace tarvex {
namespace {

using testing::BytesOf;
using testing::kFlight12;

// The length is given because the bytes hold zeros: without it the string would stop at the first
// one and be empty. The last byte, 0x44, is the XOR of the 14 before it, so the XOR over the 15 is
// 0.
const std::string kHeader12("\x00\x0C\x0F\xFC\x10\x00\x00\x20\x00\x00\xC6\x6F\x70\x52\x44", 15);

// A record follows the header because a header with nothing behind it is abandoned. Members are
// initialised as declared: reader looks into bytes and h is read from reader, so their order must
// stay.
struct HeaderFixture {
    std::string bytes;
    ByteReader reader;
    FlightHeader h;
    explicit HeaderFixture(const std::string& header)
        : bytes(header + sample::RecordBytes({})),
          reader(BytesOf(bytes), static_cast<std::uint32_t>(bytes.size())),
          h(ReadFlightHeader(reader)) {}
};

TEST(ReadFlightHeaderTest, KnownHeaderGivesItsValues) {
    HeaderFixture f(kHeader12);
    EXPECT_EQ(f.h.xorChecksum, 0);
    EXPECT_EQ(f.reader.BytesConsumed(), 15U);
    EXPECT_EQ(f.h.flightNumber, 12);
    EXPECT_EQ(f.h.flightConfig, 0x10000FFCU);
    EXPECT_STREQ(f.h.EngTempUnit(), "F");
    EXPECT_STREQ(f.h.OatTempUnit(), "F");
    EXPECT_EQ(DateText(f.h.flightMonth, f.h.flightDay, f.h.flightYear), "03/15/99");
    EXPECT_EQ(TimeText(f.h.flightHour, f.h.flightMinute, f.h.flightSecond), "14:02:36");
}

TEST(ReadFlightHeaderTest, UnitBitsGiveCelsius) {
    struct Case {
        std::size_t offset;
        char byte;
        char check;
        const char* eng;
        const char* oat;
    };
    // Clearing a unit bit changes the check byte by the same bit: 0x44 ^ 0x20 = 0x64 and 0x44 ^
    // 0x10 = 0x54.
    for (const Case& c : {Case{7, 0x00, 0x64, "F", "C"}, Case{4, 0x00, 0x54, "C", "F"}}) {
        std::string header = kHeader12;
        header[c.offset] = c.byte;
        header[14] = c.check;
        HeaderFixture f(header);
        ASSERT_EQ(f.h.xorChecksum, 0) << c.offset;
        EXPECT_STREQ(f.h.EngTempUnit(), c.eng) << c.offset;
        EXPECT_STREQ(f.h.OatTempUnit(), c.oat) << c.offset;
    }
}

// Impossible dates and times are handed on as stored; FlightStartDate is where a bad day or hour
// is refused.
TEST(ReadFlightHeaderTest, FieldsAreTakenUnchecked) {
    sample::FlightStart odd = kFlight12;
    odd.month = 13;
    odd.hour = 25;
    odd.minute = 63;
    odd.second = 62;  // time bits 0..4 all set
    HeaderFixture f(sample::FlightHeaderBytes(odd));
    EXPECT_EQ(f.h.flightMonth, 13);
    EXPECT_EQ(f.h.flightHour, 25);
    EXPECT_EQ(f.h.flightMinute, 63);
    EXPECT_EQ(f.h.flightSecond, 62);
}

// A sound header XORs to 0, so a byte changed by 0x17 leaves 0x17 wherever it sits, the check byte
// at offset 14 included.
TEST(ReadFlightHeaderTest, DamagedByteLeavesTheXorOfOldAndNew) {
    for (std::size_t offset : {0U, 6U, 13U, 14U}) {
        std::string damaged = kHeader12;
        damaged[offset] = static_cast<char>(damaged[offset] ^ 0x17);
        HeaderFixture f(damaged);
        EXPECT_EQ(f.h.xorChecksum, 0x17) << "offset " << offset;
    }
}

TEST(ReadFlightHeaderTest, DataEndingInTheHeaderAbandonsTheFlight) {
    // 15 is the complete header: with no byte behind it, it still counts as cut short.
    for (std::size_t length : {1U, 14U, 15U}) {
        const std::string bytes = kHeader12.substr(0, length);
        ByteReader reader(BytesOf(bytes), static_cast<std::uint32_t>(bytes.size()));
        EXPECT_THROW(ReadFlightHeader(reader), FlightAbandoned) << length;
        EXPECT_EQ(reader.End(), ByteEnd::InsideRecord);
        FlightDecoder decoder(BytesOf(bytes), static_cast<std::uint32_t>(bytes.size()));
        EXPECT_FALSE(decoder.ReadHeader()) << length;
    }
}

}  // namespace
}  // namespace tarvex

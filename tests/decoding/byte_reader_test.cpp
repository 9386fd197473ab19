/*
 * Checks how a flight's bytes are consumed one at a time and how the reader reports the end. A
 * test builds a byte pattern, wraps it with ReaderOf, walks to the last byte with TakeAllButLast
 * and then takes that byte in the mode under test. The mode decides the outcome: a flight may end
 * on a check byte, while another kind of byte there throws FlightAbandoned. A flight longer than
 * the buffers hold throws even on a check byte, and End tells the cases apart.
 */
#include "decoding/byte_reader.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

namespace tarvex {
namespace {

// The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, but byte 256 is
// (1792 + 1) & 0xFF = 1. A reader that went back to an earlier position would thus be likely to
// show a wrong value.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// A flightLength of 0 stands for the size of bytes; another value lets the promised length differ
// from what is loaded.
ByteReader ReaderOf(const std::string& bytes, std::uint32_t flightLength = 0) {
    return ByteReader(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                      flightLength != 0 ? flightLength : static_cast<std::uint32_t>(bytes.size()));
}

// Consumes all but the last byte with mode 1, checking that Current shows each byte in turn.
void TakeAllButLast(ByteReader& r, const std::string& bytes) {
    // Needs at least one byte, for back() below; with exactly one the loop does nothing. A failed
    // ASSERT leaves only this helper, and the calling test goes on.
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        ASSERT_EQ(r.Current(), static_cast<std::uint8_t>(bytes[i])) << "byte " << i;
        r.TakeFlightByte(kValueByte);
        ASSERT_EQ(r.End(), ByteEnd::Going);
    }
    ASSERT_EQ(r.Current(), static_cast<std::uint8_t>(bytes.back()));
}

std::uint8_t XorOf(const std::string& bytes) {
    std::uint8_t x = 0;
    for (char c : bytes) x ^= static_cast<std::uint8_t>(c);
    return x;
}

// Sizes around the buffer boundaries, up to the most the buffers hold.
class ByteReaderEndTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ByteReaderEndTest, CheckByteLastEndsCleanlyAcrossBuffers) {
    const std::string bytes = Pattern(GetParam());
    ByteReader r = ReaderOf(bytes);
    TakeAllButLast(r, bytes);
    r.TakeFlightByte(kCheckByte);
    EXPECT_EQ(r.End(), ByteEnd::AtCheckByte);
    EXPECT_EQ(r.BytesConsumed(), bytes.size());
    // The sum takes in the check byte as well, since XorOf runs over the whole string.
    EXPECT_EQ(r.XorChecksum(), XorOf(bytes));
}

TEST_P(ByteReaderEndTest, OtherByteLastAbandonsTheFlight) {
    const std::string bytes = Pattern(GetParam());
    for (int mode : {kValueByte, kFlagByte, kHeaderByte}) {
        // A fresh reader for each mode, as the one before has already reached its end.
        ByteReader r = ReaderOf(bytes);
        TakeAllButLast(r, bytes);
        EXPECT_THROW(r.TakeFlightByte(mode), FlightAbandoned) << "mode " << mode;
        EXPECT_EQ(r.End(), ByteEnd::InsideRecord);
    }
}

// 32699 to 32701 straddle the first boundary, 65400 is twice 32700, and 98101 is one byte past
// three times 32700.
INSTANTIATE_TEST_SUITE_P(Sizes, ByteReaderEndTest,
                         ::testing::Values(1, 16, 32699, 32700, 32701, 65400, 98101,
                                           kFlightBytesHeld));

TEST(ByteReaderTest, LongerFlightOverrunsAfterItsLastHeldByte) {
    const std::string bytes = Pattern(kFlightBytesHeld);
    ByteReader r = ReaderOf(bytes, kFlightBytesHeld + 2);
    TakeAllButLast(r, bytes);
    EXPECT_THROW(r.TakeFlightByte(kCheckByte), FlightAbandoned);
    EXPECT_EQ(r.End(), ByteEnd::BuffersOverrun);
    // The last held byte is counted before the overrun is thrown.
    EXPECT_EQ(r.BytesConsumed(), kFlightBytesHeld);
}

TEST(ByteReaderTest, FewerBytesLoadedThanTheDirectoryPromisedEndAtTheLastLoaded) {
    const std::string bytes = Pattern(40);
    ByteReader r = ReaderOf(bytes, 100);
    TakeAllButLast(r, bytes);
    // The end comes at byte 40, the last loaded, though the length given is 100.
    r.TakeFlightByte(kCheckByte);
    EXPECT_EQ(r.End(), ByteEnd::AtCheckByte);
}

TEST(ByteReaderTest, FlightWithNoByteLoadedIsAbandonedAtOnce) {
    ByteReader r = ReaderOf("", 30);
    EXPECT_EQ(r.Current(), 0);  // readable, though nothing was loaded
    EXPECT_THROW(r.TakeFlightByte(kHeaderByte), FlightAbandoned);
    EXPECT_EQ(r.End(), ByteEnd::InsideRecord);
    EXPECT_EQ(r.BytesConsumed(), 0U);
}

TEST(ByteReaderTest, BytesBeyondTheFourBuffersAreNeverRead) {
    const std::string bytes = Pattern(kFlightBytesHeld + 10);
    ByteReader r = ReaderOf(bytes);
    // Stops one short of the held bytes, so that the check byte taken next is the last one held.
    for (std::size_t i = 0; i + 1 < kFlightBytesHeld; ++i) r.TakeFlightByte(kValueByte);
    EXPECT_THROW(r.TakeFlightByte(kCheckByte), FlightAbandoned);
    EXPECT_EQ(r.End(), ByteEnd::BuffersOverrun);
    EXPECT_EQ(r.Current(), 0);
}

}  // namespace
}  // namespace tarvex

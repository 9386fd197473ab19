#include "records/byte_reader.h"

#include <gtest/gtest.h>

#include "flight_fixture.h"

namespace tarvex {
namespace {

using testing::FlightFixture;

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// Consumes all but the last byte with mode 1, checking that bytePtr shows each byte in turn.
void TakeAllButLast(FlightFixture& f, const std::string& bytes) {
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        ASSERT_EQ(*f.ps.bytePtr, static_cast<std::uint8_t>(bytes[i])) << "byte " << i;
        TakeFlightByte(f.ps, kValueByte);
        ASSERT_EQ(f.ps.endOfFlight, 0);
    }
    ASSERT_EQ(*f.ps.bytePtr, static_cast<std::uint8_t>(bytes.back()));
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
    FlightFixture f;
    f.LoadFlight(bytes);
    TakeAllButLast(f, bytes);
    TakeFlightByte(f.ps, kCheckByte);
    EXPECT_EQ(f.ps.endOfFlight, 1);
    EXPECT_EQ(f.ps.bufferOverrun, 0);
    EXPECT_EQ(f.ps.bytesConsumed, bytes.size());
    EXPECT_EQ(f.ps.xorChecksum, XorOf(bytes));
}

TEST_P(ByteReaderEndTest, OtherByteLastAbandonsTheFlight) {
    const std::string bytes = Pattern(GetParam());
    for (int mode : {kValueByte, kFlagByte, kHeaderByte}) {
        FlightFixture f;
        f.LoadFlight(bytes);
        TakeAllButLast(f, bytes);
        EXPECT_THROW(TakeFlightByte(f.ps, mode), FlightAbandoned) << "mode " << mode;
        EXPECT_EQ(f.ps.endOfFlight, 2);
        EXPECT_EQ(f.ps.bufferOverrun, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ByteReaderEndTest,
                         ::testing::Values(1, 16, 32699, 32700, 32701, 65400, 98101,
                                           kFlightBytesHeld));

TEST(ByteReaderTest, LongerFlightOverrunsAfterItsLastHeldByte) {
    const std::string bytes = Pattern(kFlightBytesHeld);
    FlightFixture f;
    f.LoadFlight(bytes, kFlightBytesHeld + 2);
    TakeAllButLast(f, bytes);
    EXPECT_THROW(TakeFlightByte(f.ps, kCheckByte), FlightAbandoned);
    EXPECT_EQ(f.ps.bufferOverrun, 1);
    EXPECT_EQ(f.ps.bytesConsumed, kFlightBytesHeld);
}

TEST(ByteReaderTest, FewerBytesLoadedThanTheDirectoryPromisedEndAtTheLastLoaded) {
    const std::string bytes = Pattern(40);
    FlightFixture f;
    f.LoadFlight(bytes, 100);
    TakeAllButLast(f, bytes);
    TakeFlightByte(f.ps, kCheckByte);
    EXPECT_EQ(f.ps.endOfFlight, 1);
}

TEST(ByteReaderTest, FlightWithNoByteLoadedIsAbandonedAtOnce) {
    FlightFixture f;
    f.LoadFlight("", 30);
    EXPECT_EQ(*f.ps.bytePtr, 0);  // readable, though nothing was loaded
    EXPECT_THROW(TakeFlightByte(f.ps, kHeaderByte), FlightAbandoned);
    EXPECT_EQ(f.ps.endOfFlight, 2);
    EXPECT_EQ(f.ps.bytesConsumed, 0U);
}

TEST(ByteReaderTest, StartResetsTheReaderForTheNextFlight) {
    FlightFixture f;
    f.LoadFlight(Pattern(32705));
    for (int i = 0; i < 32702; ++i) TakeFlightByte(f.ps, kValueByte);
    const std::string second = Pattern(3);
    f.LoadFlight(second);
    EXPECT_EQ(f.ps.bufferIndex, 0);
    EXPECT_EQ(f.ps.bufferPos, 0);
    EXPECT_EQ(f.ps.bytesConsumed, 0U);
    EXPECT_EQ(f.ps.xorChecksum, 0);
    EXPECT_EQ(*f.ps.bytePtr, static_cast<std::uint8_t>(second[0]));
}

}  // namespace
}  // namespace tarvex

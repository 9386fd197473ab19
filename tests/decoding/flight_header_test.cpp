#include "decompress/flight_header.h"

#include <gtest/gtest.h>

#include "../records/flight_fixture.h"

namespace tarvex {
namespace {

using testing::FlightFixture;
using testing::kFlight12;

const std::string kHeader12("\x00\x0C\x0F\xFC\x10\x00\x00\x20\x00\x00\xC6\x6F\x70\x52\x44", 15);

struct HeaderFixture : FlightFixture {
    explicit HeaderFixture(const std::string& header) {
        ps.flightIndex = 5;
        LoadFlight(header + sample::RecordBytes({}));
        ReadFlightHeader(ps);
    }
};

TEST(ReadFlightHeaderTest, KnownHeaderGivesItsValues) {
    HeaderFixture f(kHeader12);
    EXPECT_EQ(f.ps.xorChecksum, 0);
    EXPECT_EQ(f.ps.bytesConsumed, 15U);
    EXPECT_EQ(f.ps.flightNumber[5], 12);
    EXPECT_EQ(f.ps.flightConfig, 0x10000FFCU);
    TakeFlightStart(f.ps);
    EXPECT_EQ(f.ps.engTempUnit, "F");
    EXPECT_EQ(f.ps.oatTempUnit, "F");
    EXPECT_EQ(DateText(f.ps.flightMonth[5], f.ps.flightDay[5], f.ps.flightYear[5]), "03/15/99");
    EXPECT_EQ(TimeText(f.ps.sampleHour, f.ps.sampleMinute, f.ps.sampleSecond), "14:02:36");
}

TEST(ReadFlightHeaderTest, UnitBitsGiveCelsius) {
    struct Case {
        std::size_t offset;
        char byte;
        char check;
        const char* eng;
        const char* oat;
    };
    for (const Case& c : {Case{7, 0x00, 0x64, "F", "C"}, Case{4, 0x00, 0x54, "C", "F"}}) {
        std::string header = kHeader12;
        header[c.offset] = c.byte;
        header[14] = c.check;
        HeaderFixture f(header);
        ASSERT_EQ(f.ps.xorChecksum, 0) << c.offset;
        TakeFlightStart(f.ps);
        EXPECT_EQ(f.ps.engTempUnit, c.eng) << c.offset;
        EXPECT_EQ(f.ps.oatTempUnit, c.oat) << c.offset;
    }
}

TEST(ReadFlightHeaderTest, FieldsAreTakenUnchecked) {
    sample::FlightStart odd = kFlight12;
    odd.month = 13;
    odd.hour = 25;
    odd.minute = 63;
    odd.second = 62;  // time bits 0..4 all set
    HeaderFixture f(sample::FlightHeaderBytes(odd));
    EXPECT_EQ(f.ps.flightMonth[5], 13);
    EXPECT_EQ(f.ps.flightHour[5], 25);
    EXPECT_EQ(f.ps.flightMinute[5], 63);
    EXPECT_EQ(f.ps.flightSecond[5], 62);
}

TEST(ReadFlightHeaderTest, DamagedByteLeavesTheXorOfOldAndNew) {
    for (std::size_t offset : {0U, 6U, 13U, 14U}) {
        std::string damaged = kHeader12;
        damaged[offset] = static_cast<char>(damaged[offset] ^ 0x17);
        HeaderFixture f(damaged);
        EXPECT_EQ(f.ps.xorChecksum, 0x17) << "offset " << offset;
    }
}

TEST(ReadFlightHeaderTest, DataEndingInTheHeaderAbandonsTheFlight) {
    for (std::size_t length : {1U, 14U, 15U}) {
        FlightFixture f;
        f.LoadFlight(kHeader12.substr(0, length));
        EXPECT_THROW(ReadFlightHeader(f.ps), FlightAbandoned) << length;
        EXPECT_EQ(f.ps.endOfFlight, 2);
    }
}

}  // namespace
}  // namespace tarvex

/*
 * Checks the times and dates of decoded flights. Samples carry seconds that run on past 86400 when
 * a flight goes into the next day. FlightStartDate turns the header into a calendar date or
 * refuses it, and IsoDateTime joins date and seconds into one text. The last test takes a
 * generated file along this whole path.
 */
#include "decoding/flight_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <span>

#include "generator/data_file_generator.h"

namespace tarvex {
namespace {

TEST(IsoDateTime, CarriesSecondsPastMidnightIntoTheCalendar) {
    struct Case {
        FlightDate date;
        std::int64_t seconds;
        const char* text;
    };
    // The seconds may span days: 2 * 86400 - 1 is one day and 23:59:59, which from 28 February
    // 2003 lands on 1 March, while in the leap year 2004 one day gives 29 February.
    const Case cases[] = {
        {{2003, 3, 15}, 8 * 3600 + 30 * 60 + 6, "2003-03-15T08:30:06"},
        {{2003, 12, 31}, 86400 + 5, "2004-01-01T00:00:05"},
        {{2004, 2, 28}, 86400, "2004-02-29T00:00:00"},
        {{2003, 2, 28}, 2 * 86400 - 1, "2003-03-01T23:59:59"},
    };
    for (const Case& c : cases) EXPECT_EQ(IsoDateTime(c.date, c.seconds), c.text);
}

TEST(FlightStartDate, RefusesWhatNoCalendarHas) {
    FlightHeader header;
    // Years count from 1900, so 103 is 2003.
    header.flightYear = 103;
    header.flightMonth = 3;
    header.flightDay = 15;
    FlightDate date;
    ASSERT_TRUE(FlightStartDate(header, date));
    EXPECT_EQ(date.year, 2003);
    header.flightMonth = 2;
    header.flightDay = 30;
    EXPECT_FALSE(FlightStartDate(header, date));
    // Back to a day that February has, so that hour 24 alone causes the refusal.
    header.flightDay = 3;
    header.flightHour = 24;
    EXPECT_FALSE(FlightStartDate(header, date));
}

// A flight that starts before midnight keeps going forward in time after it.
TEST(DecodeFlightValues, TimesRunOnThroughMidnight) {
    sample::GeneratorOptions options;
    options.flights = 1;
    options.bytesPerFlight = 20000;
    options.year = 2003;
    options.month = 12;
    options.day = 31;
    options.hour = 23;
    options.minute = 55;
    // The flights of the layout point into this string, so it must outlive the decoding.
    const std::string file = sample::GenerateDataFile(options);
    const auto bytes = std::as_bytes(std::span(file));
    const DataFileLayout layout =
        ReadDataFileLayout({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    const FlightValues flight = DecodeFlightValues(layout.values, layout.flights[0], 0);
    ASSERT_TRUE(flight.Sound());
    ASSERT_GT(flight.SampleCount(), 100U);  // more than five minutes of six-second samples
    for (std::size_t s = 1; s < flight.SampleCount(); ++s) {
        // A clock that wrapped at midnight would give 6 - 86400 here.
        ASSERT_EQ(flight.seconds[s] - flight.seconds[s - 1], kSampleStepSeconds) << s;
    }
    FlightDate date;
    ASSERT_TRUE(FlightStartDate(flight.header, date));
    EXPECT_EQ(IsoDateTime(date, flight.seconds.back()).substr(0, 11), "2004-01-01T");
    EXPECT_EQ(flight.values.size(), flight.SampleCount() * flight.channels.size());
}

}  // namespace
}  // namespace tarvex

// Which flights count as converted: what a CSV file's header lines say of its flight.
#include "conversion/converted_flights.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tarvex {
namespace {

std::string Head(const std::string& aircraft, const std::string& flight,
                 const std::string& duration) {
    return "\"Tarvex     01-03-2027\"\r\n\"QDX-700  V213  Engine Data\"\r\n" + aircraft + "\r\n" +
           flight + "\r\n\"Eng Deg F     OAT Deg F  \"\r\n" + duration + "\r\n\"TIME\",\"E1\"\r\n";
}

const std::string kAircraft = "\"Aircraft Number N4471T\"";
const std::string kFlight = "\"Flight #12AB  03/15/03  08:30:28\"";
const std::string kFinished = "\"Duration   1.50 Hours  \"";

TEST(ConvertedFlights, ReadsTheFlightOfAFinishedCsvFileOnly) {
    struct Case {
        const char* what;
        std::string head;
        std::optional<CsvFlightIdentity> expected;
    };
    const CsvFlightIdentity twelve{"N4471T", 12, "03/15/03  08:30:28"};
    const Case cases[] = {
        {"finished, the suffix dropped", Head(kAircraft, kFlight, kFinished), twelve},
        {"an aircraft with blanks",
         Head("\"Aircraft Number N 1 \"", "\"Flight #7  12/31/99  23:59:59\"", kFinished),
         CsvFlightIdentity{"N 1 ", 7, "12/31/99  23:59:59"}},
        {"duration never written", Head(kAircraft, kFlight, "\"Duration                \""),
         std::nullopt},
        {"stopped by a signal", Head(kAircraft, kFlight, "\"Duration Interrupted   \""),
         std::nullopt},
        {"cut inside the duration line", Head(kAircraft, kFlight, kFinished).substr(0, 150),
         std::nullopt},
        {"no flight number", Head(kAircraft, "\"Flight #  03/15/03  08:30:28\"", kFinished),
         std::nullopt},
        {"lines out of place", Head(kFlight, kAircraft, kFinished), std::nullopt},
        {"not a CSV file", "hello\r\nworld\r\n", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IdentityFromCsvHead(c.head), c.expected) << c.what;
    }
}

TEST(ConvertedFlights, AFlightInADataFileHasTheIdentityItsCsvFileGives) {
    HeaderValues values;
    values.aircraftId = "N4471T";
    FlightHeader header;
    header.flightNumber = 12;
    header.flightMonth = 3;
    header.flightDay = 15;
    header.flightYear = 3;
    header.flightHour = 8;
    header.flightMinute = 30;
    header.flightSecond = 28;
    EXPECT_EQ(IdentityOf(values, header), IdentityFromCsvHead(Head(kAircraft, kFlight, kFinished)));
}

}  // namespace
}  // namespace tarvex

// Which flights count as converted: what a CSV file's header lines say of its flight.
#include "conversion/converted_flights.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "decoding/byte_sink.h"
#include "decoding/channel_table.h"
#include "decoding/csv_header.h"
#include "decoding/data_file.h"
#include "decoding/flight_decoder.h"
#include "generator/data_file_generator.h"

namespace tarvex {

// GoogleTest finds PrintTo through the namespace of its argument, so it stands outside the unnamed
// namespace below. It makes a failed comparison show the flight's values.
void PrintTo(const FlightIdentity& flight, std::ostream* out) {
    *out << "\"" << flight.aircraft << "\" #" << flight.number;
    for (int field :
         {flight.month, flight.day, flight.year, flight.hour, flight.minute, flight.second}) {
        *out << " " << field;
    }
}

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
        std::optional<FlightIdentity> expected;
    };
    // The fields run year, month, day, while the flight line shows month/day/year: 03/15/03
    // becomes 3, 3, 15.
    const FlightIdentity twelve{"N4471T", 12, 3, 3, 15, 8, 30, 28};
    // In the case cut at 150 bytes, the first five lines take 25, 30, 26, 36 and 29 bytes, 146 in
    // all, so only the first four characters of the duration line are left. Aircraft and flight
    // are complete there, and the file still must not count as converted.
    const Case cases[] = {
        {"finished, the suffix dropped", Head(kAircraft, kFlight, kFinished), twelve},
        {"an aircraft with blanks",
         Head("\"Aircraft Number N 1 \"", "\"Flight #7  12/31/99  23:59:59\"", kFinished),
         FlightIdentity{"N 1 ", 7, 99, 12, 31, 23, 59, 59}},
        {"a doubled quote is the aircraft's one",
         Head("\"Aircraft Number N1\"\"X\"", kFlight, kFinished),
         FlightIdentity{"N1\"X", 12, 3, 3, 15, 8, 30, 28}},
        {"a start that is no date",
         Head(kAircraft, "\"Flight #12  03/15/0x  08:30:28\"", kFinished), std::nullopt},
        {"a start with more after it",
         Head(kAircraft, "\"Flight #12  03/15/03  08:30:28 \"", kFinished), std::nullopt},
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

// The CSV file written for a flight names the flight its data file has, whatever the aircraft
// line holds and however the header's date shows; another start is another flight.
TEST(ConvertedFlights, AFlightInADataFileHasTheIdentityItsCsvFileGives) {
    // Year and hour are raw header values, which may need more than two digits; they are narrowed
    // to a byte when the header is filled.
    struct Case {
        const char* what;
        std::string aircraft;
        int year;
        int hour;
    };
    const Case cases[] = {
        {"plain", "N4471T", 3, 8},
        {"blanks around the aircraft", " N 1  ", 99, 23},
        {"a quote in the aircraft", "N1\"X", 3, 8},
        {"a year after 1999, shown by two digits", "N4471T", 103, 8},
        {"an hour no clock shows, shown by two digits", "N4471T", 3, 123},
    };
    for (const Case& c : cases) {
        HeaderValues values;
        values.aircraftId = c.aircraft;
        FlightHeader header;
        header.flightNumber = 12;
        header.flightMonth = 3;
        header.flightDay = 15;
        // A year of 103 is shown by two digits, so the text alone cannot give 103 back. The
        // comparison below holds only if IdentityOf reduces the header's value in the same way.
        header.flightYear = static_cast<std::uint8_t>(c.year);
        header.flightHour = static_cast<std::uint8_t>(c.hour);
        header.flightMinute = 30;
        header.flightSecond = 28;
        StringSink sink;
        // The header is written with the duration still open; the returned value tells
        // FinishCsvFile where that belongs.
        const std::int64_t duration = WriteCsvHeader(
            sink, CsvHeaderFieldsOf(values, 1, 3, 2027, "B"), header, FlightColumns{});
        // Without this step the duration would stay unwritten and the file would read as
        // unfinished, giving no identity.
        FinishCsvFile(sink, duration, 100);
        const std::optional<FlightIdentity> read = IdentityFromCsvHead(sink.Bytes());
        EXPECT_EQ(read, IdentityOf(values, header)) << c.what << "\n" << sink.Bytes();
        // One second later is another flight. This keeps the equality above from passing on a
        // comparison that leaves the start time out.
        header.flightSecond = 29;
        EXPECT_NE(read, IdentityOf(values, header)) << c.what;
    }
}

// The flights a whole file in memory gives, each header read from the flight's loaded bytes.
std::vector<FlightIdentity> FlightsInMemory(const std::string& bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const DataFileLayout layout = ReadDataFileLayout(std::span(data, bytes.size()));
    std::vector<FlightIdentity> flights;
    for (const FlightBlock& flight : layout.flights) {
        FlightDecoder decoder(flight.loaded, flight.flightLength);
        // The order matters: an empty directory entry is passed over first, then a header that
        // cannot be read in full, and the checksum is looked at only once the header has been
        // read. A remainder other than 0 means the header failed its check.
        if (flight.flightLength != 0 && decoder.ReadHeader() && decoder.Header().xorChecksum == 0) {
            flights.push_back(IdentityOf(layout.values, decoder.Header()));
        }
    }
    return flights;
}

// The file is read in bounded pieces: its start at once, and a flight header past that on its
// own. Whichever way a header is reached, the flights are those of the whole file in memory,
// also in a file cut inside a flight or a flight's header.
TEST(ConvertedFlights, ADataFileGivesTheFlightsOfItsWholeBytes) {
    // The flight count and the cut vary the way a header is reached; at most one of the two cuts
    // is used per case.
    struct Case {
        const char* what;
        int flights;
        std::size_t bytesPerFlight;
        std::size_t cutTo;       // 0: whole
        int cutInHeaderOf = -1;  // the flight 5 bytes into whose header the file ends
        std::size_t expected;
    };
    // With flights of about 20000 bytes, a cut at 50000 falls inside the third: its header is
    // there, so it counts, and the fourth is gone, which gives 3. The last case cuts flight index
    // 2, the third, inside its header, which leaves 2.
    const Case cases[] = {
        {"every header in the first bytes", 6, 300, 0, -1, 6},
        {"headers beyond the first bytes", 4, 20000, 0, -1, 4},
        {"cut inside the third flight", 4, 20000, 50000, -1, 3},
        {"cut inside the third flight's header", 4, 20000, 0, 2, 2},
    };
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "tarvex-converted-flights-test.DAT";
    for (const Case& c : cases) {
        sample::GeneratorOptions options;
        options.flights = c.flights;
        options.bytesPerFlight = c.bytesPerFlight;
        std::string bytes = sample::GenerateDataFile(options);
        if (c.cutTo != 0) bytes.resize(c.cutTo);
        if (c.cutInHeaderOf >= 0) {
            // The layout is taken from the whole file, since the flight's start has to be known
            // before the bytes are cut.
            const DataFileLayout layout = ReadDataFileLayout(
                std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
            bytes.resize(layout.flights[static_cast<std::size_t>(c.cutInHeaderOf)].start + 5);
        }
        // The temporary stream is closed at the end of this statement, so the bytes are on file
        // before they are read back. Opening it truncates, so a shorter case keeps no tail of the
        // one before, and binary mode keeps line ends as they are.
        std::ofstream(path, std::ios::binary) << bytes;
        const std::vector<FlightIdentity> flights = FlightsOfDataFile(path.string());
        // The count is checked against a fixed number as well, because two readings that lose the
        // same flight would still agree with each other.
        EXPECT_EQ(flights.size(), c.expected) << c.what;
        EXPECT_EQ(flights, FlightsInMemory(bytes)) << c.what;
    }
    // The checks in the loop do not stop the test when they fail, so the file is removed after a
    // mismatch too.
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace tarvex

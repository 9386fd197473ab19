// Which flights have a CSV file already, read from the CSV files' own header lines: the output
// folder is the record, so a CSV file deleted or moved away makes its flight new again.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "decoding/flight_header.h"
#include "decoding/header_lines.h"
#include "platform/files.h"

namespace tarvex {

// A flight as its CSV file names it: the aircraft, the flight number without the file's suffix,
// and the start's date and time as the header shows them ("03/15/99  14:02:36"). Two downloads
// of the same flight give the same identity.
struct CsvFlightIdentity {
    std::string aircraft;
    std::uint16_t number = 0;
    std::string start;
    bool operator==(const CsvFlightIdentity&) const = default;
    bool operator<(const CsvFlightIdentity& other) const {
        return std::tie(aircraft, number, start) <
               std::tie(other.aircraft, other.number, other.start);
    }
};

CsvFlightIdentity IdentityOf(const HeaderValues& values, const FlightHeader& header);

// The identity a CSV file's first bytes give, or none when they are not a finished CSV file: a
// file whose duration was never written (the run ended inside it) or reads "Interrupted" does
// not count as the flight's conversion.
std::optional<CsvFlightIdentity> IdentityFromCsvHead(std::string_view head);

// How many of a CSV file's first bytes hold the lines IdentityFromCsvHead reads, for a monitor
// and aircraft line of any length the header lines allow.
inline constexpr std::size_t kCsvHeadBytes = 2048;

class ConvertedFlights {
  public:
    // Every finished CSV file in folder whose name is a CSV file's (F*.CSV in either case). A
    // file that cannot be read counts as none; so does a folder that cannot be listed.
    static ConvertedFlights OfFolder(const std::string& folder);

    bool Has(const CsvFlightIdentity& flight) const { return flights_.count(flight) != 0; }
    void Add(const CsvFlightIdentity& flight) { flights_.insert(flight); }
    std::size_t Size() const { return flights_.size(); }

  private:
    std::set<CsvFlightIdentity> flights_;
};

// The flights of a data file whose headers pass their check, in directory order; none for a
// file that is not a data file or cannot be read (the run says which). Its first bytes are read
// at once, and a flight header beyond them on its own.
std::vector<CsvFlightIdentity> FlightsOfDataFile(FileSystem& files, Channel channel);
// The same for the file at path, opened for it; anything but a regular file (a folder, a FIFO
// that a download names *.DAT) is none, and never waited on.
std::vector<CsvFlightIdentity> FlightsOfDataFile(const std::string& path);

}  // namespace tarvex

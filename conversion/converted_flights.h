// Which flights have a CSV file already, read from the CSV files' own header lines: the output
// folder is the record, so a CSV file deleted or moved away makes its flight new again.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/repeated_flights.h"
#include "platform/files.h"

namespace tarvex {

// The flight a CSV file's first bytes name (the aircraft, the flight number without the file's
// suffix, the start's date and time), the same identity as its data file's flight has; none
// when they are not a finished CSV file: a file whose duration was never written (the run ended
// inside it) or reads "Interrupted" does not count as the flight's conversion.
std::optional<FlightIdentity> IdentityFromCsvHead(std::string_view head);

// How many of a CSV file's first bytes hold the lines IdentityFromCsvHead reads, for a monitor
// and aircraft line of any length the header lines allow.
inline constexpr std::size_t kCsvHeadBytes = 2048;

class ConvertedFlights {
  public:
    // Every finished CSV file in folder whose name is a CSV file's (F*.CSV in either case). A
    // file that cannot be read counts as none; so does a folder that cannot be listed.
    static ConvertedFlights OfFolder(const std::string& folder);

    bool Has(const FlightIdentity& flight) const { return flights_.count(flight) != 0; }
    void Add(const FlightIdentity& flight) { flights_.insert(flight); }
    std::size_t Size() const { return flights_.size(); }

  private:
    std::set<FlightIdentity> flights_;
};

// The flights of a data file whose headers pass their check, in directory order; none for a
// file that is not a data file or cannot be read (the run says which). Its first bytes are read
// at once, and a flight header beyond them on its own.
std::vector<FlightIdentity> FlightsOfDataFile(FileSystem& files, Channel channel);
// The same for the file at path, opened for it; anything but a regular file (a folder, a FIFO
// that a download names *.DAT) is none, and never waited on.
std::vector<FlightIdentity> FlightsOfDataFile(const std::string& path);

}  // namespace tarvex

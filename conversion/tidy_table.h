// One CSV file of every flight of several data files, for analysis tools: a row per sample
// (per engine of a twin), the flight named in every row, ISO 8601 times, a heading row only,
// numbers without "NA" or quotes. The same flight found twice is written once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "decoding/byte_sink.h"
#include "decoding/data_file.h"
#include "decoding/flight_values.h"
#include "decoding/repeated_flights.h"
#include "platform/files.h"

namespace tarvex {

struct TidyOptions {
    bool decimalComma = false;  // ";" between fields and a decimal comma
    bool crlf = false;          // CR LF line ends instead of LF
};

// The columns before the channels.
inline constexpr std::size_t kTidyLeadColumns = 5;  // aircraft, data_file, flight, engine, time

// A twin's own columns carry L or R before the channel's name; the rest (OAT, BAT, MARK) are
// the aircraft's and go in the rows of both engines. Returns 'L', 'R' or 0.
char EngineOfHeading(const std::string& heading, bool twinEngine);

// What the survey of a data file found wrong.
struct TidySurvey {
    std::size_t badHeaders = 0;  // flights left out: their header failed its check
    std::size_t damaged = 0;     // flights with records that failed, or cut short
    bool incomplete = false;     // the file ends before its header or its flights do
};

class TidyTable {
  public:
    explicit TidyTable(TidyOptions options) : options_(options) {}

    // First pass: the flights of one data file, judged but not kept. Files are surveyed and
    // then written in the same order.
    // The data_file column holds the file name without its folder.
    TidySurvey Survey(const std::string& dataFileName, std::span<const std::uint8_t> file);
    // The heading row, once every file is surveyed.
    void WriteHeading(ByteSink& sink);
    // Second pass: the rows of the counted flights of the file surveyed fileIndex-th.
    void WriteRows(std::size_t fileIndex, std::span<const std::uint8_t> file, ByteSink& sink);

    std::size_t FlightsFound() const { return copies_.size(); }
    std::size_t FlightsCounted();
    std::size_t RowsWritten() const { return rows_; }
    const std::vector<std::string>& Channels() const { return channels_; }

  private:
    struct Place {
        std::size_t file = 0;
        std::size_t flight = 0;
    };
    struct Source {
        std::string name;
        std::string aircraft;
        bool twin = false;
    };
    const std::vector<std::uint8_t>& Counted();
    void AddChannel(const std::string& name);
    void WriteFlight(const Source& source, const FlightValues& flight, ByteSink& sink);

    TidyOptions options_;
    std::vector<Source> sources_;
    std::vector<FlightCopy> copies_;
    std::vector<Place> places_;
    std::vector<std::string> channels_;  // the union, in the order first found
    std::vector<std::uint8_t> counted_;  // per copy; made once the survey is over
    std::size_t rows_ = 0;
};

// A tidy file run over the files given: each read whole (twice), the table written to a new
// file of the name given, never over an existing one. complain(file, message) hears of each
// file left out or damaged; betweenFiles runs between files and may throw to end the run, which
// removes the unfinished table.
struct TidyRun {
    std::size_t dataFilesRead = 0;
    std::size_t flightsFound = 0;
    std::size_t flightsCounted = 0;
    std::size_t rows = 0;
    bool dataFaults = false;  // a counted flight is damaged or cut short, or a file is incomplete
    bool failed = false;      // a file could not be read or the table not written
};
using TidyComplaint = std::function<void(const std::string& file, const std::string& message)>;
TidyRun WriteTidyFile(FileSystem& files, const std::vector<std::string>& dataFiles,
                      const std::string& tableName, TidyOptions options,
                      const TidyComplaint& complain, const std::function<void()>& betweenFiles);

}  // namespace tarvex

// A whole data file held in memory: its header lines and where each flight's bytes are. Once the
// offsets are known, every flight can be decoded on its own.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "decoding/byte_sink.h"
#include "decoding/csv_header.h"
#include "decoding/flight_decoder.h"
#include "decoding/header_lines.h"

namespace tarvex {

struct FlightBlock {
    std::uint32_t flightLength = 0;        // from the flight directory
    std::span<const std::uint8_t> loaded;  // the bytes present, at most 130,800 (a whole file)
    std::uint64_t start = 0;               // where its bytes begin in the file
};

struct DataFileLayout {
    HeaderValues values;
    bool headerComplete = false;  // the header lines reached the "L" line
    std::uint16_t badHeaderLines = 0;
    bool dataFileIncomplete = false;   // the file ended before its header or its flights did
    std::vector<FlightBlock> flights;  // in directory order; empty ones included
};

// The next bytes of a data file, read from its start on: fills the front of `into` and says how
// many bytes it put there; 0 at the end of the file, or after a failure, which it reports itself.
using DataFileBlocks = std::function<std::size_t(std::span<std::uint8_t> into)>;

// One header line as the layout takes it: the line, the values once it is taken, and whether the
// flight directory was full before it (a "D" line then lists a flight that is left out).
struct HeaderLineTaken {
    const HeaderLine& line;
    const HeaderValues& values;
    bool directoryWasFull = false;
};
using HeaderLineHook = std::function<void(const HeaderLineTaken& taken)>;

// Reads the header lines up to the "L" line, starting from the values given (which a later file
// keeps where its lines do not set them), and finds the flights that follow.
DataFileLayout ReadDataFileLayout(std::span<const std::uint8_t> file, HeaderValues startFrom = {});

// The same from a file read a block at a time, for a file too big to hold: of a line only its
// first kMaxHeaderLineLength + 1 bytes are kept (enough to judge it damaged), and onLine sees
// each line as it is taken. The flights are placed (`start`) but not read, so `loaded` is empty
// and dataFileIncomplete tells of the header only.
DataFileLayout ReadDataFileLayout(const DataFileBlocks& blocks, HeaderValues startFrom = {},
                                  const HeaderLineHook& onLine = {});

// How much of a file's start is looked at to tell a data file from any other file. A data file
// begins with its header lines, each well under a hundred bytes, so a sound one shows several
// whole lines in this span, and a damaged one at least one line that passes its check.
inline constexpr std::size_t kDataFileProbeBytes = 4096;

// Whether a file that begins with these bytes (its first kDataFileProbeBytes, or all of a shorter
// file) is a data file: the bytes, cut after each line feed, hold at least one header line that
// passes its check ("$", a letter, the fields, "*" and two matching check digits). A CSV file, a
// text or an empty file has none; a data file with some damaged lines still has one.
bool LooksLikeDataFile(std::span<const std::uint8_t> firstBytes);

// What became of one flight decoded with DecodeFlightToCsv.
struct FlightResult {
    bool headerRead = false;    // false: the data ended inside the flight header
    bool headerPassed = false;  // false: no CSV output
    FlightEnd end = FlightEnd::Ended;
    std::uint16_t sampleCount = 0;
};

// The CSV file of a flight whose header is read and whose columns are chosen: the CSV header,
// the sample lines and the duration.
FlightEnd WriteFlightCsv(FlightDecoder& decoder, const CsvHeaderFields& fields, ByteSink& csv,
                         FlightObserver& observer);

// One flight from its header to its finished CSV bytes, for a caller that names the output
// itself (fields.csvSuffix) and needs no screen: header, columns, CSV header, the record loop
// and the duration.
FlightResult DecodeFlightToCsv(FlightDecoder& decoder, const HeaderValues& values,
                               const CsvHeaderFields& fields, ByteSink& csv,
                               FlightObserver& observer);

}  // namespace tarvex

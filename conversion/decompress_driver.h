// De-compressing one data file into one CSV file per flight, with the screen rows of the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "conversion/decompress_environment.h"
#include "conversion/decompress_memory.h"

namespace tarvex {

// What a run met, for a caller that reports it (the batch converter).
struct DecompressResult {
    // Wide enough never to wrap: a count that wrapped to 0 would report a damaged file as sound.
    std::uint64_t badCheckValues = 0;   // header lines, flight headers and records that failed
    std::uint64_t flightsCutShort = 0;  // flights that ended inside a record or overran
    // Flights that stopped at the line limit with records left: the CSV file holds the
    // flight's first 65,001 or 65,002 lines, not all of it.
    std::uint64_t flightsAtLineLimit = 0;
    // The numbers of the flights that got no CSV file (all their names taken), in their order.
    std::vector<std::uint16_t> flightsWithoutFile;
    // Which flights met the faults counted above, by the numbers their headers give, in file
    // order; a flight whose header failed its check or ended early has no number to trust and
    // is only counted.
    std::vector<std::uint16_t> flightsFailingChecks;
    std::vector<std::uint16_t> flightsCutShortNumbered;
    std::uint32_t unnumberedFlightsFailingChecks = 0;
    std::uint32_t unnumberedFlightsCutShort = 0;
    bool headerLinesFailedChecks = false;
    bool notDataFile = false;         // refused (refuseOtherFiles): nothing was shown or written
    bool dataFileIncomplete = false;  // the file ended before its header or its flights did
    bool dataFileMissing = false;     // the data file could not be opened
};

// One text per flight number in flightsWithoutFile, saying which flights got no CSV file: the
// closing rows of the run, and the batch converter's complaint.
std::vector<std::string> FlightsWithoutFileTexts(const DecompressResult& result);

// The rows after the key prompt that say which flights met faults, so that a fault shown early
// in a long run is not lost when its row has scrolled away: at most one row for failed check
// values and one for flights cut short, each within the screen's width.
std::vector<std::string> FaultSummaryTexts(const DecompressResult& result);

// Where a run is, for a caller that shows it while the rows go by.
struct RunProgress {
    int flightIndex = 0;
    int flightCount = 0;
};

// Reads the data file, writes one CSV file per flight and the run's rows, hands every failure
// code to env.failures, waits for a key at the end and leaves the title screen drawn. Starts
// from what memory holds and leaves there what the next run starts from.
DecompressResult DeCompressDataFile(DecompressEnvironment& env, const std::string& dataFileName,
                                    DecompressMemory& memory, RunProgress* progress = nullptr);

}  // namespace tarvex

// Naming and creating the CSV file of a flight.
#pragma once

#include <cstdint>
#include <string>

#include "decompress/decompress_environment.h"

namespace tarvex {

// The chosen name, its suffix, and whether the file is open on the CSV channel (it is not when
// all names were taken).
struct CsvFileChoice {
    std::string csvFileName;
    std::string csvSuffix;
    bool csvFileOpen = false;
};

// Picks the first free name for the flight's number and creates it on the CSV channel. When all
// 53 names are taken it writes the two message lines and leaves csvFileOpen false: existing
// files are never written to.
CsvFileChoice MakeCsvFileName(DecompressEnvironment& env, std::uint16_t flightNumber,
                              const std::string& dataFileName);

// The same search for a flight named ahead of its turn, on the given channel, without the
// failure handler and without screen rows: returns false, having created nothing, when it meets
// anything but free and taken names (a failure, or all 53 names taken). The flight is then
// named in its turn with MakeCsvFileName, which reports what it meets.
bool MakeCsvFileNameAhead(FileSystem& files, Channel channel, std::uint16_t flightNumber,
                          CsvFileChoice& choice);

}  // namespace tarvex

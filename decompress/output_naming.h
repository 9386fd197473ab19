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

}  // namespace tarvex

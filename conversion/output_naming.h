// Naming and creating the CSV file of a flight.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "conversion/failure_policy.h"
#include "platform/files.h"

namespace tarvex {

// How many names one flight number has: F<number>.CSV, then the suffixes A to Z and AA to AZ.
inline constexpr int kNamesPerFlight = 53;

// What the search for a flight's name came to.
enum class NameOutcome : std::uint8_t {
    Created,     // the file is open on the channel
    NotCreated,  // its creation failed, and the failure handler went on
    AllTaken,    // every name of the flight's number exists: nothing was created
    Stopped,     // ahead of the flight's turn, the search met something else: nothing created
};

// The chosen name (the last one tried when none was free), its suffix, and the outcome.
struct CsvFileChoice {
    std::string csvFileName;
    std::string csvSuffix;
    NameOutcome outcome = NameOutcome::Stopped;
    bool Created() const { return outcome == NameOutcome::Created; }
};

// Picks the first free name for the flight's number and creates it on the channel; existing
// files are never written to. In the flight's turn every probe and the creation go through the
// failure handler. Ahead of its turn nothing is reported: anything but free and taken names
// stops the search, and so do 53 taken names; the flight is then named in its turn, which
// reports what it meets.
CsvFileChoice MakeCsvFileName(FileSystem& files, Channel channel, std::uint16_t flightNumber,
                              FailurePolicy policy);

// The two rows that ask for the files of a flight number whose names are all taken to go.
std::array<std::string, 2> NamesUsedUpRows(std::uint16_t flightNumber,
                                           const std::string& dataFileName);

}  // namespace tarvex

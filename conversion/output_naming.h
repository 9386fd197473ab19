// Naming and creating the CSV file of a flight.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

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
    Reserved,    // ahead of the flight's turn, named from a NameBook: its worker creates it
};

// The chosen name (the last one tried when none was free), its suffix, and the outcome.
struct CsvFileChoice {
    std::string csvFileName;
    std::string csvSuffix;
    NameOutcome outcome = NameOutcome::Stopped;
    bool Created() const { return outcome == NameOutcome::Created; }
};

// The flights' names that the output folder holds, from one listing of it and what the run
// made and removed since, so that a flight named ahead of its turn costs no look-up in the
// folder. The book may be behind the folder: a name made by someone else since the listing
// fails the creation of its flight's file (which never replaces a file), and that flight is
// then named in its turn, by looking. Only the names a flight can get are kept, by number.
class NameBook {
  public:
    // Lists the folder the first time it is asked; false (and no more asking) when it cannot.
    bool Listed(FileSystem& files);
    bool IsListed() const { return state_ == State::Listed; }
    bool Has(std::uint16_t flightNumber, int attempt) const;
    // A name of a flight: one that is taken, or one that is free again.
    void Note(std::string_view name);
    void Forget(std::string_view name);

  private:
    enum class State : std::uint8_t { Unlisted, Listed, Unlistable };
    State state_ = State::Unlisted;
    std::unordered_map<std::uint16_t, std::uint64_t> taken_;  // a bit per attempt, by number
};

// Picks the first free name for the flight's number and creates it on the channel; existing
// files are never written to. In the flight's turn every probe and the creation go through the
// failure handler. Ahead of its turn nothing is reported: anything but free and taken names
// stops the search, and so do 53 taken names; the flight is then named in its turn, which
// reports what it meets. book, when given, learns every name found taken and the one created.
CsvFileChoice MakeCsvFileName(FileSystem& files, Channel channel, std::uint16_t flightNumber,
                              FailurePolicy policy, NameBook* book = nullptr);

// Ahead of the flight's turn: the first name the book does not hold, noted in it (Reserved);
// Stopped when it holds all 53.
CsvFileChoice ReserveCsvFileName(NameBook& book, std::uint16_t flightNumber);

// The two rows that ask for the files of a flight number whose names are all taken to go.
std::array<std::string, 2> NamesUsedUpRows(std::uint16_t flightNumber,
                                           const std::string& dataFileName);

}  // namespace tarvex

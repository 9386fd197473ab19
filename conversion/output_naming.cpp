/*
 * Names a flight's CSV file from its number and an attempt, and finds the first attempt whose name
 * is not taken. In the flight's turn MakeCsvFileName asks the folder name by name and creates the
 * file as it goes; ahead of it ReserveCsvFileName reads only the NameBook and leaves the creation
 * for later. The book holds one bit per attempt for each flight number, filled by parsing listed
 * names back into number and attempt. That parser must accept just the spellings that CsvFileName
 * builds with NameSuffix, or a noted name would be lost.
 */
#include "conversion/output_naming.h"

#include <optional>
#include <vector>

#include "decoding/csv_texts.h"
#include "decoding/name_suffix.h"
#include "platform/failure_codes.h"

namespace tarvex {

namespace {

constexpr Location kProbeOpen{3401};
constexpr Location kCreateCsv{3403};

// Five zeros go in front and the last five characters are kept: 42 becomes "0000042", then
// "00042". Callers pass 16-bit numbers, at most 65535, so no leading digit is cut off.
std::string FiveDigitNumber(unsigned flightNumber) {
    std::string number = "00000" + std::to_string(flightNumber);
    return number.substr(number.size() - 5);
}

std::string CsvFileName(const std::string& number, const std::string& suffix) {
    return "F" + number + suffix + std::string(kCsvExtension);
}

// The flight number and attempt of a name the naming makes, none for any other name.
std::optional<std::pair<std::uint16_t, int>> FlightNameParts(std::string_view name) {
    constexpr std::size_t kDigits = 5;
    // The length is checked first, so that the digit loop and the subtraction that sizes the
    // suffix below stay within the name.
    if (name.size() < 1 + kDigits + kCsvExtension.size() || name[0] != 'F' ||
        !name.ends_with(kCsvExtension)) {
        return std::nullopt;
    }
    unsigned number = 0;
    for (std::size_t i = 1; i <= kDigits; ++i) {
        if (name[i] < '0' || name[i] > '9') return std::nullopt;
        number = number * 10 + static_cast<unsigned>(name[i] - '0');
    }
    // Five digits reach 99999. Without this check the cast below would wrap, and F65536.CSV would
    // mark a name of flight 0 as taken.
    if (number > 0xFFFF) return std::nullopt;
    const std::string_view suffix =
        name.substr(1 + kDigits, name.size() - 1 - kDigits - kCsvExtension.size());
    // "", A to Z, AA to AZ: as NameSuffix spells the first 53 attempts.
    const auto letter = [&](std::size_t i) { return suffix[i] >= 'A' && suffix[i] <= 'Z'; };
    // Stays -1 for a suffix the naming does not make, such as a lower-case letter or "BA". "C"
    // gives 1 + 2 = 3, "AB" gives 27 + 1 = 28, and "AZ" gives 52, the highest, which still fits
    // the 64-bit mask.
    int attempt = -1;
    if (suffix.empty()) {
        attempt = 0;
    } else if (suffix.size() == 1 && letter(0)) {
        attempt = 1 + (suffix[0] - 'A');
    } else if (suffix.size() == 2 && suffix[0] == 'A' && letter(1)) {
        attempt = 27 + (suffix[1] - 'A');
    }
    if (attempt < 0) return std::nullopt;
    return std::pair{static_cast<std::uint16_t>(number), attempt};
}

// Unusual comes only from a policy that does not report; a reporting one leaves the decision to
// its handler, which answers just taken or free.
enum class NameState : std::uint8_t { Free, Taken, Unusual };

// A name that exists in any form (a folder, a FIFO, an unreadable file) is taken; nothing is
// opened. The failure handler tells a missing name and acts on any other code.
NameState ProbeName(FileSystem& files, const std::string& name, FailurePolicy policy) {
    const Failure code = files.ProbeName(name);
    if (policy.Reports()) {
        return policy.Handler().FileExists(code, kProbeOpen) ? NameState::Taken : NameState::Free;
    }
    if (code == failure::kNone) return NameState::Taken;
    return code == failure::kFileNotFound ? NameState::Free : NameState::Unusual;
}

// The caller has already dealt with a name that exists, so a failure here is some other one: it
// ends the search instead of moving on to the next suffix.
NameOutcome CreateOutcome(Failure code, FailurePolicy policy) {
    if (policy.Reports()) {
        return policy.Handler().Succeeded(code, kCreateCsv) ? NameOutcome::Created
                                                            : NameOutcome::NotCreated;
    }
    return code == failure::kNone ? NameOutcome::Created : NameOutcome::Stopped;
}

}  // namespace

// The state leaves Unlisted at the first call whatever the result, so the folder is listed at most
// once. Names noted before the listing keep their bits, as Note only adds to the mask.
bool NameBook::Listed(FileSystem& files) {
    if (state_ == State::Unlisted) {
        std::vector<std::string> names;
        state_ = files.ListNames(names) == failure::kNone ? State::Listed : State::Unlistable;
        for (const std::string& name : names) Note(name);
    }
    return state_ == State::Listed;
}

// The shift binds tighter than the &, so this tests the single bit of the attempt, which must be
// below 64. A number with no entry has every name free.
bool NameBook::Has(std::uint16_t flightNumber, int attempt) const {
    const auto it = taken_.find(flightNumber);
    return it != taken_.end() && (it->second >> attempt & 1) != 0;
}

void NameBook::Note(std::string_view name) {
    if (const auto parts = FlightNameParts(name)) {
        // An unknown number starts from an empty mask, and noting a name twice changes nothing.
        // F00012B.CSV sets bit 2 in the entry of 12.
        taken_[parts->first] |= std::uint64_t{1} << parts->second;
    }
}

void NameBook::Forget(std::string_view name) {
    if (const auto parts = FlightNameParts(name)) {
        taken_[parts->first] &= ~(std::uint64_t{1} << parts->second);
    }
}

CsvFileChoice MakeCsvFileName(FileSystem& files, Channel channel, std::uint16_t flightNumber,
                              FailurePolicy policy, NameBook* book) {
    CsvFileChoice choice;
    const std::string number = FiveDigitNumber(flightNumber);
    for (int attempt = 0; attempt < kNamesPerFlight; ++attempt) {
        choice.csvSuffix = NameSuffix(attempt);
        choice.csvFileName = CsvFileName(number, choice.csvSuffix);
        const NameState state = ProbeName(files, choice.csvFileName, policy);
        // The outcome is still the default, Stopped, so the flight is left to be named in its
        // turn.
        if (state == NameState::Unusual) return choice;
        // A file of this name that appeared since the probe is passed over like any other.
        const Failure code = state == NameState::Taken
                                 ? failure::kFileExists
                                 : files.CreateNew(channel, choice.csvFileName);
        if (code == failure::kFileExists) {
            if (book != nullptr) book->Note(choice.csvFileName);
            continue;
        }
        choice.outcome = CreateOutcome(code, policy);
        if (book != nullptr && choice.Created()) book->Note(choice.csvFileName);
        return choice;
    }
    // Without reporting, 53 taken names leave the outcome at Stopped, so that the complaint is
    // made only in the flight's turn.
    if (policy.Reports()) choice.outcome = NameOutcome::AllTaken;
    return choice;
}

CsvFileChoice ReserveCsvFileName(NameBook& book, std::uint16_t flightNumber) {
    CsvFileChoice choice;
    for (int attempt = 0; attempt < kNamesPerFlight; ++attempt) {
        if (book.Has(flightNumber, attempt)) continue;
        choice.csvSuffix = NameSuffix(attempt);
        choice.csvFileName = CsvFileName(FiveDigitNumber(flightNumber), choice.csvSuffix);
        choice.outcome = NameOutcome::Reserved;
        // Noted at once, before any file exists, so that another flight with the same number gets
        // the next suffix: with the plain name and A held, this one takes B and the next one C.
        book.Note(choice.csvFileName);
        return choice;
    }
    return choice;
}

std::array<std::string, 2> NamesUsedUpRows(std::uint16_t flightNumber,
                                           const std::string& dataFileName) {
    return {"Remove Multiple Flight Files named: F" + FiveDigitNumber(flightNumber) + "$$" +
                std::string(kCsvExtension),
            " then Re-process DataFile named: " + dataFileName};
}

}  // namespace tarvex

/*
 * Builds CSV names from a flight's number and a suffix, trying the suffixes in order until a new
 * file can be created. One search works through the failure handler and shares its file-exists
 * flag; the other compares the result codes itself. Both probe a name before creating it, and a
 * name taken in between sends them on to the next suffix.
 */
#include "decompress/output_naming.h"

#include "decoding/csv_texts.h"
#include "decoding/name_suffix.h"
#include "platform/failure_codes.h"

namespace tarvex {

namespace {

constexpr int kProbeOpen = 3401;
constexpr int kCreateCsv = 3403;
constexpr int kNamesPerFlight = 53;

// Keeps the last five characters of the padded text: 42 gives "0000042", then "00042". A 16-bit
// number has at most five digits, so none is lost.
std::string FiveDigitNumber(unsigned flightNumber) {
    std::string number = "00000" + std::to_string(flightNumber);
    return number.substr(number.size() - 5);
}

// Leaves fileExists 0 when the name is free: the handler clears it for a missing name. A name
// that exists in any form (a folder, a FIFO, an unreadable file) is taken; nothing is opened.
void ProbeName(DecompressEnvironment& env, const std::string& name) {
    env.failures.Succeeded(env.files.ProbeName(name), kProbeOpen);
}

void ReportNamesUsedUp(DecompressEnvironment& env, const std::string& number,
                       const std::string& dataFileName) {
    env.console.WriteLine("Remove Multiple Flight Files named: F" + number + "$$" +
                          std::string(kCsvExtension));
    env.console.WriteLine(" then Re-process DataFile named: " + dataFileName);
}

}  // namespace

CsvFileChoice MakeCsvFileName(DecompressEnvironment& env, std::uint16_t flightNumber,
                              const std::string& dataFileName) {
    CsvFileChoice choice;
    std::uint8_t& fileExists = env.failures.FileExists();
    const std::string number = FiveDigitNumber(flightNumber);
    // Kept outside both loops, so that a name lost at creation is not tried again.
    int attempt = 0;
    while (true) {
        // Without this reset the flag would still be 0 after a lost creation, and the probe loop
        // would be skipped with the old name in place.
        fileExists = 1;
        while (fileExists == 1) {
            if (attempt >= kNamesPerFlight) {
                ReportNamesUsedUp(env, number, dataFileName);
                fileExists = 0;
                return choice;
            }
            choice.csvSuffix = NameSuffix(attempt++);
            choice.csvFileName = "F" + number + choice.csvSuffix + std::string(kCsvExtension);
            ProbeName(env, choice.csvFileName);
        }
        // A file of this name that appeared since the probe is passed over like any other.
        const std::uint16_t code = env.files.CreateNew(Channel::Csv, choice.csvFileName);
        // Tested before the handler gets the code, so that a name just taken is not handled as a
        // failure.
        if (code == failure::kFileExists) continue;
        choice.csvFileOpen = env.failures.Succeeded(code, kCreateCsv);
        return choice;
    }
}

bool MakeCsvFileNameAhead(FileSystem& files, Channel channel, std::uint16_t flightNumber,
                          CsvFileChoice& choice) {
    const std::string number = FiveDigitNumber(flightNumber);
    for (int attempt = 0; attempt < kNamesPerFlight; ++attempt) {
        choice.csvSuffix = NameSuffix(attempt);
        choice.csvFileName = "F" + number + choice.csvSuffix + std::string(kCsvExtension);
        const std::uint16_t probe = files.ProbeName(choice.csvFileName);
        // Success from the probe means that the name is taken.
        if (probe == failure::kNone) continue;
        if (probe != failure::kFileNotFound) return false;
        const std::uint16_t code = files.CreateNew(channel, choice.csvFileName);
        if (code == failure::kFileExists) continue;
        choice.csvFileOpen = code == failure::kNone;
        return choice.csvFileOpen;
    }
    return false;
}

}  // namespace tarvex

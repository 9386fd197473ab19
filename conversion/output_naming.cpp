#include "conversion/output_naming.h"

#include "decoding/csv_texts.h"
#include "decoding/name_suffix.h"
#include "platform/failure_codes.h"

namespace tarvex {

namespace {

constexpr Location kProbeOpen{3401};
constexpr Location kCreateCsv{3403};

std::string FiveDigitNumber(unsigned flightNumber) {
    std::string number = "00000" + std::to_string(flightNumber);
    return number.substr(number.size() - 5);
}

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

NameOutcome CreateOutcome(Failure code, FailurePolicy policy) {
    if (policy.Reports()) {
        return policy.Handler().Succeeded(code, kCreateCsv) ? NameOutcome::Created
                                                            : NameOutcome::NotCreated;
    }
    return code == failure::kNone ? NameOutcome::Created : NameOutcome::Stopped;
}

}  // namespace

CsvFileChoice MakeCsvFileName(FileSystem& files, Channel channel, std::uint16_t flightNumber,
                              FailurePolicy policy) {
    CsvFileChoice choice;
    const std::string number = FiveDigitNumber(flightNumber);
    for (int attempt = 0; attempt < kNamesPerFlight; ++attempt) {
        choice.csvSuffix = NameSuffix(attempt);
        choice.csvFileName = "F" + number + choice.csvSuffix + std::string(kCsvExtension);
        const NameState state = ProbeName(files, choice.csvFileName, policy);
        if (state == NameState::Taken) continue;
        if (state == NameState::Unusual) return choice;
        // A file of this name that appeared since the probe is passed over like any other.
        const Failure code = files.CreateNew(channel, choice.csvFileName);
        if (code == failure::kFileExists) continue;
        choice.outcome = CreateOutcome(code, policy);
        return choice;
    }
    if (policy.Reports()) choice.outcome = NameOutcome::AllTaken;
    return choice;
}

std::array<std::string, 2> NamesUsedUpRows(std::uint16_t flightNumber,
                                           const std::string& dataFileName) {
    return {"Remove Multiple Flight Files named: F" + FiveDigitNumber(flightNumber) + "$$" +
                std::string(kCsvExtension),
            " then Re-process DataFile named: " + dataFileName};
}

}  // namespace tarvex

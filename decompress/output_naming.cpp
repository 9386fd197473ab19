#include "decompress/output_naming.h"

#include "platform/failure_codes.h"
#include "shell/error_handler.h"
#include "shell/program_state.h"

namespace tarvex {

namespace {

constexpr int kProbeOpen = 3401;
constexpr int kCreateCsv = 3403;
constexpr int kNamesPerFlight = 53;

std::string FiveDigitNumber(unsigned flightNumber) {
    std::string number = "00000" + std::to_string(flightNumber);
    return number.substr(number.size() - 5);
}

std::string SuffixOf(int attempt) {
    if (attempt == 0) return "";
    if (attempt <= 26) return std::string(1, static_cast<char>(64 + attempt));
    return std::string("A") + static_cast<char>(64 + attempt - 26);
}

// Leaves fileExists 0 when the name is free: the handler clears it for a missing name. A name
// that exists in any form (a folder, a FIFO, an unreadable file) is taken; nothing is opened.
void ProbeName(ProgramState& ps, const std::string& name) {
    Succeeded(ps, ps.files().ProbeName(name), kProbeOpen);
}

void ReportNamesUsedUp(ProgramState& ps, const std::string& number) {
    ps.console().WriteLine("Remove Multiple Flight Files named: F" + number + "$$" +
                           ps.csvExtension);
    ps.console().WriteLine(" then Re-process DataFile named: " + ps.dataFileName);
}

}  // namespace

void MakeCsvFileName(ProgramState& ps) {
    ps.csvFileOpen = false;
    const std::string number = FiveDigitNumber(ps.flightNumber[ps.flightIndex]);
    int attempt = 0;
    while (true) {
        ps.fileExists = 1;
        while (ps.fileExists == 1) {
            if (attempt >= kNamesPerFlight) {
                ReportNamesUsedUp(ps, number);
                ps.fileExists = 0;
                return;
            }
            ps.csvSuffix = SuffixOf(attempt++);
            ps.csvFileName = "F" + number + ps.csvSuffix + ps.csvExtension;
            ProbeName(ps, ps.csvFileName);
        }
        // A file of this name that appeared since the probe is passed over like any other.
        const std::uint16_t code = ps.files().CreateNew(Channel::Csv, ps.csvFileName);
        if (code == failure::kFileExists) continue;
        ps.csvFileOpen = Succeeded(ps, code, kCreateCsv);
        return;
    }
}

}  // namespace tarvex

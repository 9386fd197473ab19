#include "conversion/decompress_driver.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "common/title.h"
#include "conversion/decompress_run.h"
#include "platform/failure_codes.h"
#include "platform/interrupts.h"

namespace tarvex {

namespace {

constexpr Location kOpenDataFile{3101};
constexpr Location kCloseDataFile{3104};

// Gives the flights the run is not to convert length 0. A flight whose header cannot be read
// or fails its check is kept, for its turn to report.
void LeaveOutUnwantedFlights(DataFileReader& reader, const HeaderValues& values,
                             std::vector<FlightBlock>& flights, const DecompressEnvironment& env) {
    if (!env.flightWanted) return;
    for (FlightBlock& flight : flights) {
        if (flight.flightLength == 0) continue;
        FlightHeaderBytes bytes{};
        std::size_t got = 0;
        if (!reader.ReadFlightHeader(flight, bytes, got)) continue;
        FlightDecoder decoder(std::span<const std::uint8_t>(bytes.data(), got),
                              flight.flightLength);
        if (!decoder.ReadHeader() || decoder.Header().xorChecksum != 0) continue;
        if (!env.flightWanted(values, decoder.Header())) flight.flightLength = 0;
    }
}

}  // namespace

// What a header line shows as it is taken: a failed check, the monitor's line, the note on
// flights listed past the directory's end.
void DecompressRun::ShowHeaderLine(const HeaderLineTaken& taken, bool& extraFlightsNoted) {
    Console& console = env_.console;
    const HeaderLine& line = taken.line;
    if (line.xorChecksum != 0) {
        ++result_.badCheckValues;
        result_.headerLinesFailedChecks = true;
        env_.failures.HandleError(failure::kBadLineCrc, kNoLocation);
    }
    if (line.recordLetter == "C") {
        console.WriteLine("QDX" + taken.values.monitorModel + "  Ver" +
                          taken.values.monitorVersion);
    } else if (line.recordLetter == "D" && taken.directoryWasFull && !extraFlightsNoted) {
        console.WriteLine("More than 129 flights listed: the flights after the 129th are ignored");
        extraFlightsNoted = true;
    }
}

// Reads the header lines up to the "L" line and places the flights after them. Returns false
// when the file ended before the "L" line.
bool DecompressRun::ReadHeaderSection() {
    bool extraFlightsNoted = false;
    DataFileLayout layout = reader_.ReadLayout(
        values_, [&](const HeaderLineTaken& taken) { ShowHeaderLine(taken, extraFlightsNoted); });
    values_ = std::move(layout.values);
    flights_ = std::move(layout.flights);
    return layout.headerComplete;
}

// A signal ends the run at once: the CSV file being written keeps every line written so far,
// and its duration reads "Interrupted", so that it cannot pass for a finished file.
void DecompressRun::MarkInterrupted() {
    if (!csv_) return;
    static constexpr std::string_view kInterrupted = "Interrupted";
    csv_->CloseMarked(csvDurationPos_, kInterrupted);
    csv_.reset();
}

void DecompressRun::ShowFuelSettings() {
    if (memory_.hasFuelFlow != 255) return;
    env_.console.WriteLine(FuelSettingsLine(values_));
    env_.console.PresentNow();
    if (env_.pause) env_.pause(1000);
}

void DecompressRun::WaitForContinue() {
    if (env_.waitForKey) env_.console.WriteLine("Press any key to continue");
    // Below the prompt, where the screen has nothing else: the flights written nowhere.
    for (const std::string& text : FlightsWithoutFileTexts(result_)) env_.console.WriteLine(text);
    if (!env_.waitForKey) return;
    for (const std::string& text : FaultSummaryTexts(result_)) env_.console.WriteLine(text);
    WaitForKey(env_.console);
}

DecompressResult DecompressRun::Run() {
    ShowTitle(env_.console);
    // A data file that vanished since it was chosen is reported, not read: reading a file that
    // never opened would end the whole program.
    const Failure opened = env_.files.OpenForReading(Channel::Data, dataFileName_);
    if (opened != failure::kNone && !Judge(opened).nameMissing) {
        // An unreadable file (or a folder, a FIFO) is named with the reason; the menu goes on.
        result_.dataFileMissing = true;
        ShowTitle(env_.console);
        ShowStatus(env_.console,
                   "Cannot read " + dataFileName_ + ": " + std::string(FileFailureReason(opened)));
        return result_;
    }
    if (!env_.failures.FileExists(opened, kOpenDataFile)) {
        result_.dataFileMissing = true;
        env_.console.WriteLine("Data File Not Found: " + dataFileName_);
        WaitForContinue();
        ShowTitle(env_.console);
        return result_;
    }
    if (env_.refuseOtherFiles && !reader_.StartsAsDataFile()) {
        result_.notDataFile = true;
        env_.failures.Succeeded(env_.files.Close(Channel::Data), kCloseDataFile);
        return result_;
    }
    try {
        ConvertOpenedFile();
    } catch (const ProgramEnd& end) {
        throw NamingFileCutShort(end);
    }
    WaitForContinue();
    ShowTitle(env_.console);
    return result_;
}

void DecompressRun::ConvertOpenedFile() {
    if (ReadHeaderSection()) {
        LeaveOutUnwantedFlights(reader_, values_, flights_, env_);
        ShowSummary(env_.console, values_);
        ProcessFlights();
    } else {
        result_.dataFileIncomplete = true;
        env_.console.WriteLine("Data file is incomplete: it ends before its header does");
    }
    ShowFuelSettings();
    env_.failures.Succeeded(env_.files.Close(Channel::Data), kCloseDataFile);
}

// A failure that ends the program while a CSV file is written leaves that file cut off, perhaps
// inside a line and without its duration: its name goes on the row below the failure's
// message, and with the message that stays when the program has ended.
ProgramEnd DecompressRun::NamingFileCutShort(ProgramEnd end) {
    if (!csv_ || !csv_->IsOpen()) return end;
    end.note = "Left incomplete: " + csv_->Name();
    env_.console.WriteLine(end.note);
    env_.console.PresentNow();
    return end;
}

std::vector<std::string> FlightsWithoutFileTexts(const DecompressResult& result) {
    std::vector<std::string> texts;
    std::vector<std::uint16_t> numbers = result.flightsWithoutFile;
    for (auto it = numbers.begin(); it != numbers.end(); it = numbers.erase(it)) {
        const std::uint16_t number = *it;
        const auto copies = std::count(it, numbers.end(), number);
        numbers.erase(std::remove(it + 1, numbers.end(), number), numbers.end());
        const std::string which =
            copies == 1 ? "Flight " + std::to_string(number)
                        : std::to_string(copies) + " flights numbered " + std::to_string(number);
        texts.push_back(which + ": no CSV file written, all " + std::to_string(kNamesPerFlight) +
                        " names are taken");
    }
    return texts;
}

namespace {

// Numbers in file order, a run of three or more that follow one another as one range "12-15";
// with each item, how many flights it stands for.
std::vector<std::pair<std::string, std::size_t>> NumberItems(
    const std::vector<std::uint16_t>& numbers) {
    std::vector<std::pair<std::string, std::size_t>> items;
    for (std::size_t first = 0; first < numbers.size();) {
        std::size_t last = first;
        while (last + 1 < numbers.size() && numbers[last + 1] == numbers[last] + 1) ++last;
        const std::size_t span = last - first + 1;
        if (span >= 3) {
            items.emplace_back(std::to_string(numbers[first]) + "-" + std::to_string(numbers[last]),
                               span);
        } else {
            for (std::size_t i = first; i <= last; ++i) {
                items.emplace_back(std::to_string(numbers[i]), 1);
            }
        }
        first = last + 1;
    }
    return items;
}

// "flights 3, 7, 12-15" and what follows it on the row, shortened to "flights 3, 7 and 40
// more" where the row would pass the screen's width.
std::string FlightListRow(const std::string& lead, const std::vector<std::uint16_t>& numbers,
                          const std::string& tail) {
    const auto items = NumberItems(numbers);
    const std::string flights = numbers.size() == 1 ? "flight " : "flights ";
    std::string best;
    std::string listed;
    std::size_t shown = 0;
    for (std::size_t k = 0; k <= items.size(); ++k) {
        std::string row = lead;
        if (k == 0) {
            row += std::to_string(numbers.size()) + (numbers.size() == 1 ? " flight" : " flights");
        } else {
            row += flights + listed;
            if (shown < numbers.size()) {
                row += " and " + std::to_string(numbers.size() - shown) + " more";
            }
        }
        row += tail;
        if (row.size() > static_cast<std::size_t>(kScreenColumns)) break;
        best = std::move(row);
        if (k == items.size()) break;
        listed += (k == 0 ? "" : ", ") + items[k].first;
        shown += items[k].second;
    }
    return best;
}

std::string CountOf(std::uint32_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string FaultRow(const std::string& title, const std::string& first,
                     const std::vector<std::uint16_t>& numbers, const std::string& unnumbered) {
    std::string lead = title + ": " + first;
    if (!first.empty() && !numbers.empty()) lead += "; ";
    std::string tail = !unnumbered.empty() && (!first.empty() || !numbers.empty())
                           ? "; " + unnumbered
                           : unnumbered;
    if (numbers.empty()) return lead + tail;
    return FlightListRow(lead, numbers, tail);
}

}  // namespace

std::vector<std::string> FaultSummaryTexts(const DecompressResult& result) {
    std::vector<std::string> texts;
    if (result.headerLinesFailedChecks || !result.flightsFailingChecks.empty() ||
        result.unnumberedFlightsFailingChecks > 0) {
        texts.push_back(FaultRow("Check values failed",
                                 result.headerLinesFailedChecks ? "header lines" : "",
                                 result.flightsFailingChecks,
                                 result.unnumberedFlightsFailingChecks == 0
                                     ? ""
                                     : CountOf(result.unnumberedFlightsFailingChecks,
                                               "flight header", "flight headers")));
    }
    if (!result.flightsCutShortNumbered.empty() || result.unnumberedFlightsCutShort > 0) {
        texts.push_back(
            FaultRow("Cut short", "", result.flightsCutShortNumbered,
                     result.unnumberedFlightsCutShort == 0
                         ? ""
                         : CountOf(result.unnumberedFlightsCutShort, "flight ending in its header",
                                   "flights ending in their headers")));
    }
    return texts;
}

DecompressResult DeCompressDataFile(DecompressEnvironment& env, const std::string& dataFileName,
                                    DecompressMemory& memory, RunProgress* progress) {
    return DecompressRun(env, dataFileName, memory, progress).Run();
}

}  // namespace tarvex

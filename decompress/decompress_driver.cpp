#include "decompress/decompress_driver.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

#include "decompress/flight_header.h"
#include "decompress/header_lines.h"
#include "decompress/output_naming.h"
#include "platform/failure_codes.h"
#include "records/byte_reader.h"
#include "records/channel_table.h"
#include "records/csv_header.h"
#include "records/csv_line.h"
#include "records/record_decode.h"
#include "shell/error_handler.h"
#include "shell/program_state.h"
#include "shell/screen.h"

namespace tarvex {

namespace {

constexpr int kOpenDataFile = 3101;
constexpr int kReadHeaderByte = 3102;
constexpr int kReadFlight = 3103;
constexpr int kCloseDataFile = 3104;

constexpr std::string_view kMonitorBanner = "  Engine Data";
constexpr std::array<std::string_view, 8> kAlarmLabels = {" Vhi  ", "Vlo  ", "DIF",   "  Chi",
                                                          "  CLD",  "  Thi", "  Ohi", "  Olo"};
constexpr std::array<std::string_view, 4> kFuelUnitLabels = {"GPH ", "LPH ", "PPH ", "KPH "};

// Progress row columns.
constexpr int kFileNameColumn = 13;
constexpr int kDateColumn = 25;
constexpr int kTimeColumn = 34;
constexpr int kDurationColumn = 44;
constexpr int kPercentColumn = 57;

// Reads one header line into lineText: the bytes up to and including the next line feed.
// Returns false when the file ended before a line feed (lineText then holds what was read).
bool ReadHeaderLine(ProgramState& ps) {
    ps.lineText.clear();
    std::uint8_t byte = 0;
    std::size_t got = 0;
    while (Succeeded(ps, ps.files().Read(Channel::Data, &byte, 1, got), kReadHeaderByte) &&
           got == 1) {
        ps.lineText.push_back(static_cast<char>(byte));
        if (byte == '\n') return true;
    }
    return false;
}

void NoteMonitorIdentity(ProgramState& ps) {
    double model = NumericFieldValue(ps.monitorModel);
    ps.useSecondChannelTable = model == 760.0 ? 255 : 0;
    ps.monitorIdLine = ps.csvQuote + "QDX-" + ps.monitorModel + "  V" + ps.monitorVersion +
                       std::string(kMonitorBanner) + ps.csvQuote;
    LoadChannelTable(ps);
}

void ProcessHeaderLine(ProgramState& ps, bool& extraFlightsNoted) {
    Console& console = ps.console();
    CheckHeaderLine(ps);
    if (ps.xorChecksum != 0) {
        ++ps.badCheckValues;
        HandleError(ps, failure::kBadLineCrc, 0);
    }
    SplitHeaderFields(ps);
    const bool directoryFull = ps.flightCount == kMaxFlights;
    TakeHeaderValues(ps);
    if (ps.recordLetter == "C") {
        console.WriteLine("QDX" + ps.monitorModel + "  Ver" + ps.monitorVersion);
    } else if (ps.recordLetter == "D" && directoryFull && !extraFlightsNoted) {
        console.WriteLine("More than 129 flights listed: the flights after the 129th are ignored");
        extraFlightsNoted = true;
    }
    NoteMonitorIdentity(ps);
}

// Reads the header lines up to the "L" line. Returns false when the file ended before it.
bool ReadHeaderSection(ProgramState& ps) {
    bool extraFlightsNoted = false;
    for (;;) {
        bool complete = ReadHeaderLine(ps);
        if (!complete && ps.lineText.empty()) return false;
        ProcessHeaderLine(ps, extraFlightsNoted);
        if (ps.recordLetter == "L") return true;
        if (!complete) return false;
    }
}

void ShowSummary(ProgramState& ps) {
    Console& console = ps.console();
    console.Write(ps.aircraftId);
    console.NextPrintZone();
    console.WriteLine(DateText(ps.downloadMonth, ps.downloadDay, ps.downloadYear) + " " +
                      TimeText(ps.downloadHour, ps.downloadMinute, 0));
    std::string labels;
    for (auto label : kAlarmLabels) labels += label;
    console.WriteLine(labels);
    std::string limits;
    for (auto limit : ps.alarmLimits) limits += PrintedNumber(limit);
    console.WriteLine(limits);
}

// Loads the current flight into the four buffers; returns the number of bytes loaded. A file
// shorter than its directory leaves the buffers holding only what was there.
std::uint32_t LoadFlight(ProgramState& ps) {
    std::uint32_t loaded = 0;
    for (std::size_t b = 0; b < kFlightBufferCount; ++b) {
        const std::uint32_t base = static_cast<std::uint32_t>(kFlightBufferSize * b);
        std::uint32_t size = 0;
        if (ps.flightLength > base + kFlightBufferSize) {
            size = kFlightBufferSize;
        } else if (ps.flightLength > base) {
            size = ps.flightLength - base;
        }
        auto& buffer = ps.flightBuffer[b];
        buffer.resize(size);
        std::size_t got = 0;
        if (size > 0 &&
            !Succeeded(ps, ps.files().Read(Channel::Data, buffer.data(), size, got), kReadFlight)) {
            got = 0;
        }
        buffer.resize(got);
        ps.bufferLength[b] = static_cast<std::uint16_t>(got);
        loaded += static_cast<std::uint32_t>(got);
        if (got < size) ps.dataFileIncomplete = true;
    }
    ps.bufferLength[kFlightBufferCount] = 0;
    return loaded;
}

// The rest of a flight longer than the buffers is passed over, so the next flight is read from
// its own first byte.
void SkipRestOfFlight(ProgramState& ps) {
    std::uint32_t rest =
        ps.flightLength > kFlightBytesHeld ? ps.flightLength - kFlightBytesHeld : 0;
    std::array<std::uint8_t, 4096> scratch{};
    while (rest > 0) {
        std::size_t got = 0;
        std::size_t want = std::min<std::size_t>(rest, scratch.size());
        if (!Succeeded(ps, ps.files().Read(Channel::Data, scratch.data(), want, got),
                       kReadFlight) ||
            got == 0) {
            ps.dataFileIncomplete = true;
            return;
        }
        rest -= static_cast<std::uint32_t>(got);
    }
}

void StartProgressRow(ProgramState& ps) {
    Console& console = ps.console();
    const int i = ps.flightIndex;
    const int row = console.CursorRow();
    console.Write("Flt#" + PrintedNumber(ps.flightNumber[i]) + "- ");
    console.MoveCursor(row, kFileNameColumn);
    console.Write(ps.csvFileName);
    console.MoveCursor(row, kDateColumn);
    console.Write(DateText(ps.flightMonth[i], ps.flightDay[i], ps.flightYear[i]));
    console.MoveCursor(row, kTimeColumn);
    console.Write(TimeText(ps.flightHour[i], ps.flightMinute[i], ps.flightSecond[i]));
}

// The screen's duration mask "##.##": the CSV picture "###.##" without its first position, or,
// for a duration that needs it, the whole number marked with "%" as an overflowing mask shows.
std::string ScreenDuration(float hours) {
    std::string picture = DurationPicture(hours);
    if (picture.front() == ' ') return picture.substr(1);
    return "%" + picture;
}

// The texts the progress row last showed. The row is rewritten after every record, but its
// duration changes only every few records and its percentage every few hundred, so they are
// formatted only when they change.
struct ProgressTexts {
    long long durationKey = -1;
    int percent = -1;
    std::string percentText;
};

// The duration text depends only on the hundredths the picture rounds to and on the sign.
long long DurationKey(float hours) {
    return DurationHundredths(hours) * 2 + (hours < 0 ? 1 : 0);
}

void UpdateProgressRow(ProgramState& ps, ProgressTexts& shown) {
    Console& console = ps.console();
    ps.durationHours = static_cast<float>(ps.sampleCount - 1) * 6.0F / 3600.0F;
    const long long key = DurationKey(ps.durationHours);
    if (key != shown.durationKey) {
        shown.durationKey = key;
        ps.durationText = ScreenDuration(ps.durationHours) + " Hours";
    }
    const std::uint64_t consumed = ps.bytesConsumed;
    ps.percentDone =
        static_cast<std::uint8_t>((200 * consumed + ps.flightLength) / (2ULL * ps.flightLength));
    if (ps.percentDone != shown.percent) {
        shown.percent = ps.percentDone;
        shown.percentText = PrintedNumber(ps.percentDone);
    }
    const int row = console.CursorRow();
    console.MoveCursor(row, kDurationColumn);
    console.Write(ps.durationText);
    console.MoveCursor(row, kPercentColumn);
    console.Write(shown.percentText);
}

std::uint8_t TakeCurrentByte(ProgramState& ps, int mode) {
    std::uint8_t byte = *ps.bytePtr;
    TakeFlightByte(ps, mode);
    return byte;
}

void ReadRecord(ProgramState& ps) {
    ps.xorChecksum = 0;
    ps.recordFlags = TakeCurrentByte(ps, kFlagByte);
    ps.recordFlagsCopy = TakeCurrentByte(ps, kFlagByte);
    ps.repeatCount = *ps.bytePtr;
    ReadRecordMaps(ps);
    for (int i = 0; i < ps.valueByteCount; ++i) {
        ps.valueBytes[i] = TakeCurrentByte(ps, kValueByte);
    }
    TakeFlightByte(ps, kCheckByte);
}

void ApplyRecord(ProgramState& ps) {
    if (ps.xorChecksum != 0) {
        ++ps.badCheckValues;
        HandleError(ps, failure::kBadRecordCrc, 0);
        return;
    }
    if (ps.repeatCount != 0) WriteSampleLines(ps);
    ps.repeatCount = 1;
    DecodeRecord(ps);
    WriteSampleLines(ps);
}

void DecodeRecords(ProgramState& ps) {
    ProgressTexts shown;
    do {
        ReadRecord(ps);
        ApplyRecord(ps);
        UpdateProgressRow(ps, shown);
    } while (ps.endOfFlight == 0);
}

// Returns false when the flight's header failed its check (no output file then).
bool StartFlightOutput(ProgramState& ps) {
    ReadFlightHeader(ps);
    if (ps.xorChecksum != 0) {
        ps.console().WriteLine("LineCS=" + PrintedNumber(ps.xorChecksum));
        ++ps.badCheckValues;
        HandleError(ps, failure::kBadFlightHeaderCrc, 0);
        return false;
    }
    TakeFlightStart(ps);
    SelectFlightColumns(ps);
    MakeCsvFileName(ps);
    WriteCsvHeader(ps);
    ps.sampleCount = 0;
    StartProgressRow(ps);
    return true;
}

void ProcessFlight(ProgramState& ps) {
    bool outputStarted = false;
    ps.endOfFlight = 0;
    ps.bufferOverrun = 0;
    try {
        StartByteReader(ps);
        if (!StartFlightOutput(ps)) return;
        outputStarted = true;
        DecodeRecords(ps);
    } catch (const FlightAbandoned&) {
        ++ps.flightsCutShort;
    }
    if (ps.bufferOverrun == 1) {
        // The message stands on a line of its own, below the flight's progress row.
        if (ps.console().CursorColumn() != 1) ps.console().WriteLine();
        ps.console().WriteLine("FltOverrunErr");
    }
    if (outputStarted) FinishCsvFile(ps);
    ps.console().WriteLine();
}

void ProcessFlights(ProgramState& ps) {
    bool shortFileNoted = false;
    for (int i = 0; i < ps.flightCount; ++i) {
        ps.flightIndex = static_cast<std::uint8_t>(i);
        ps.flightLength = ps.dirFlightLength[i];
        if (ps.flightLength == 0) continue;
        std::uint32_t loaded = LoadFlight(ps);
        SkipRestOfFlight(ps);
        if (ps.dataFileIncomplete && !shortFileNoted) {
            ps.console().WriteLine("Data file is shorter than its flight directory");
            shortFileNoted = true;
        }
        if (loaded == 0) continue;
        ProcessFlight(ps);
    }
}

void ShowFuelSettings(ProgramState& ps) {
    if (ps.hasFuelFlow != 255) return;
    std::string line;
    if (ps.fuelUnitCode < kFuelUnitLabels.size()) line = kFuelUnitLabels[ps.fuelUnitCode];
    line += "  MAIN=" + PrintedNumber(ps.fuelMain) + "  AUX=" + PrintedNumber(ps.fuelAux) +
            "  KF=" + PrintedNumber(ps.fuelKFactor);
    ps.console().WriteLine(line);
    ps.console().Present();
    PauseDiscardingKeys(ps, 1000);
}

void WaitForContinue(ProgramState& ps) {
    ps.console().WriteLine("Press any key to continue");
    WaitForKey(ps);
}

}  // namespace

void DeCompressDataFile(ProgramState& ps) {
    ShowTitle(ps);
    ps.badCheckValues = 0;
    ps.flightsCutShort = 0;
    ps.dataFileIncomplete = false;
    ps.dataFileMissing = false;
    // A data file that vanished since it was chosen is reported, not read: reading a file that
    // never opened would end the whole program.
    ps.fileExists = 1;
    const std::uint16_t opened = ps.files().OpenForReading(Channel::Data, ps.dataFileName);
    if (opened != failure::kNone && opened != failure::kFileNotFound) {
        // An unreadable file (or a folder, a FIFO) is named with the reason; the menu goes on.
        ps.dataFileMissing = true;
        ShowTitle(ps);
        ShowStatus(
            ps, "Cannot read " + ps.dataFileName + ": " + std::string(FileFailureReason(opened)));
        return;
    }
    if (!Succeeded(ps, opened, kOpenDataFile)) {
        ps.dataFileMissing = true;
        ps.console().WriteLine("Data File Not Found: " + ps.dataFileName);
        WaitForContinue(ps);
        ShowTitle(ps);
        return;
    }
    ps.flightCount = 0;
    if (ReadHeaderSection(ps)) {
        ShowSummary(ps);
        ProcessFlights(ps);
    } else {
        ps.dataFileIncomplete = true;
        ps.console().WriteLine("Data file is incomplete: it ends before its header does");
    }
    ShowFuelSettings(ps);
    Succeeded(ps, ps.files().Close(Channel::Data), kCloseDataFile);
    WaitForContinue(ps);
    ShowTitle(ps);
}

}  // namespace tarvex

#include "decompress/decompress_driver.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "decoding/byte_sink.h"
#include "decoding/csv_header.h"
#include "decoding/csv_line.h"
#include "decoding/flight_decoder.h"
#include "decoding/header_lines.h"
#include "decompress/output_naming.h"
#include "platform/failure_codes.h"
#include "shell/title.h"

namespace tarvex {

namespace {

constexpr int kOpenDataFile = 3101;
constexpr int kReadHeaderByte = 3102;
constexpr int kReadFlight = 3103;
constexpr int kCloseDataFile = 3104;
constexpr int kDurationPosition = 4401;
constexpr int kMoveToDuration = 4402;
constexpr int kCloseCsvFile = 4403;
constexpr int kWriteCsvLine = 4501;

constexpr std::array<std::string_view, 8> kAlarmLabels = {" Vhi  ", "Vlo  ", "DIF",   "  Chi",
                                                          "  CLD",  "  Thi", "  Ohi", "  Olo"};
constexpr std::array<std::string_view, 4> kFuelUnitLabels = {"GPH ", "LPH ", "PPH ", "KPH "};

// Progress row columns.
constexpr int kFileNameColumn = 13;
constexpr int kDateColumn = 25;
constexpr int kTimeColumn = 34;
constexpr int kDurationColumn = 44;
constexpr int kPercentColumn = 57;

// The flight's CSV file on its channel; every failure goes to the failure handler. When the file
// could not be created (all names taken), nothing is written.
class CsvFileSink final : public ByteSink {
  public:
    // lastPosition: what Position() gives when the file cannot tell.
    CsvFileSink(DecompressEnvironment& env, bool open, std::int64_t lastPosition)
        : env_(env), open_(open), position_(lastPosition) {}

    void Write(std::string_view bytes) override {
        if (!open_) return;
        env_.failures.Succeeded(
            env_.files.Write(Channel::Csv, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                             bytes.size()),
            kWriteCsvLine);
    }
    std::int64_t Position() override {
        std::int64_t position = 0;
        if (open_ && env_.failures.Succeeded(env_.files.WritePosition(Channel::Csv, position),
                                             kDurationPosition)) {
            position_ = position;
        }
        return position_;
    }
    void WriteAt(std::int64_t position, std::string_view bytes) override {
        if (!open_) return;
        if (env_.failures.Succeeded(env_.files.MoveWritePosition(Channel::Csv, position),
                                    kMoveToDuration)) {
            Write(bytes);
        }
    }
    void Close() {
        if (!open_) return;
        env_.failures.Succeeded(env_.files.Close(Channel::Csv), kCloseCsvFile);
        open_ = false;
    }

  private:
    DecompressEnvironment& env_;
    bool open_;
    std::int64_t position_;
};

// The screen's duration mask "##.##": the CSV picture "###.##" without its first position, or,
// for a duration that needs it, the whole number marked with "%" as an overflowing mask shows.
std::string ScreenDuration(float hours) {
    std::string picture = DurationPicture(hours);
    if (picture.front() == ' ') return picture.substr(1);
    return "%" + picture;
}

// The duration text depends only on the hundredths the picture rounds to and on the sign.
long long DurationKey(float hours) {
    return DurationHundredths(hours) * 2 + (hours < 0 ? 1 : 0);
}

// The flight's progress row, rewritten after every record, and the record check messages. Its
// duration changes only every few records and its percentage every few hundred, so they are
// formatted only when they change.
class ProgressRow final : public FlightObserver {
  public:
    ProgressRow(DecompressEnvironment& env, DecompressResult& result)
        : env_(env), result_(result) {}

    void Start(const FlightHeader& h, const std::string& csvFileName) {
        Console& console = env_.console;
        const int row = console.CursorRow();
        console.Write("Flt#" + PrintedNumber(h.flightNumber) + "- ");
        console.MoveCursor(row, kFileNameColumn);
        console.Write(csvFileName);
        console.MoveCursor(row, kDateColumn);
        console.Write(DateText(h.flightMonth, h.flightDay, h.flightYear));
        console.MoveCursor(row, kTimeColumn);
        console.Write(TimeText(h.flightHour, h.flightMinute, h.flightSecond));
    }

    void OnBadRecord() override {
        ++result_.badCheckValues;
        env_.failures.HandleError(failure::kBadRecordCrc, 0);
    }

    void OnRecordDone(const FlightProgress& progress) override {
        Console& console = env_.console;
        const float hours = DurationHours(progress.sampleCount);
        const long long key = DurationKey(hours);
        if (key != durationKey_) {
            durationKey_ = key;
            durationText_ = ScreenDuration(hours) + " Hours";
        }
        const std::uint64_t consumed = progress.bytesConsumed;
        const auto percentDone = static_cast<std::uint8_t>(
            (200 * consumed + progress.flightLength) / (2ULL * progress.flightLength));
        if (percentDone != percent_) {
            percent_ = percentDone;
            percentText_ = PrintedNumber(percentDone);
        }
        const int row = console.CursorRow();
        console.MoveCursor(row, kDurationColumn);
        console.Write(durationText_);
        console.MoveCursor(row, kPercentColumn);
        console.Write(percentText_);
    }

  private:
    DecompressEnvironment& env_;
    DecompressResult& result_;
    long long durationKey_ = -1;
    std::string durationText_;
    int percent_ = -1;
    std::string percentText_;
};

// One run over one data file.
class DecompressRun {
  public:
    DecompressRun(DecompressEnvironment& env, const std::string& dataFileName,
                  DecompressMemory& memory, RunProgress* progress)
        : env_(env),
          dataFileName_(dataFileName),
          memory_(memory),
          values_(memory.headerValues),
          progress_(progress) {}

    DecompressResult Run();

  private:
    // Reads the data file forwards, from the bytes the header reading read ahead first.
    bool Read(std::uint8_t* buffer, std::size_t count, std::size_t& got, int location) {
        got = TakeAhead(buffer, count);
        if (got == count) return true;
        std::size_t more = 0;
        const bool read = env_.failures.Succeeded(
            env_.files.Read(Channel::Data, buffer + got, count - got, more), location);
        got += more;
        return read;
    }
    std::size_t TakeAhead(std::uint8_t* buffer, std::size_t count);
    bool FillAhead();
    bool ReadHeaderLine(std::string& lineText);
    bool ProcessHeaderLine(const std::string& lineText, bool& extraFlightsNoted);
    bool ReadHeaderSection();
    void ShowSummary();
    std::uint32_t LoadFlight(std::uint32_t flightLength);
    void SkipRestOfFlight(std::uint32_t flightLength);
    void ProcessFlights();
    void ProcessFlight(std::uint32_t flightLength, std::uint32_t loaded);
    bool StartFlightOutput(FlightDecoder& decoder, CsvFileSink*& csv, ProgressRow& row);
    void ShowFuelSettings();
    void WaitForContinue();

    DecompressEnvironment& env_;
    const std::string& dataFileName_;
    DecompressMemory& memory_;
    HeaderValues& values_;
    RunProgress* progress_;
    DecompressResult result_;
    // The current flight's bytes, held once whatever the number of flights.
    std::vector<std::uint8_t> flightBytes_;
    std::unique_ptr<CsvFileSink> csv_;
    // Bytes read ahead of the header line being taken: a line is looked for in blocks, not a
    // byte per call, and what follows the "L" line is where the flights begin.
    std::vector<std::uint8_t> ahead_;
    std::size_t aheadPos_ = 0;
    std::int64_t csvDurationPos_ = 0;
};

std::size_t DecompressRun::TakeAhead(std::uint8_t* buffer, std::size_t count) {
    const std::size_t take = std::min(count, ahead_.size() - aheadPos_);
    std::copy_n(ahead_.data() + aheadPos_, take, buffer);
    aheadPos_ += take;
    return take;
}

// Reads the next block of the file ahead; false at the end of the file or on a failure.
bool DecompressRun::FillAhead() {
    constexpr std::size_t kAheadBlock = 4096;
    ahead_.resize(kAheadBlock);
    aheadPos_ = 0;
    std::size_t got = 0;
    const bool read = env_.failures.Succeeded(
        env_.files.Read(Channel::Data, ahead_.data(), kAheadBlock, got), kReadHeaderByte);
    ahead_.resize(read ? got : 0);
    return !ahead_.empty();
}

// Reads one header line: the bytes up to and including the next line feed. Of a line longer
// than any real one only its first kMaxHeaderLineLength + 1 bytes are kept, which is enough to
// judge it damaged; the rest is read past. Returns false when the file ended before a line feed
// (lineText then holds what was kept).
bool DecompressRun::ReadHeaderLine(std::string& lineText) {
    lineText.clear();
    for (;;) {
        if (aheadPos_ == ahead_.size() && !FillAhead()) return false;
        const auto* first = ahead_.data() + aheadPos_;
        const auto* last = ahead_.data() + ahead_.size();
        const auto* lineFeed = std::find(first, last, std::uint8_t{'\n'});
        const bool complete = lineFeed != last;
        const auto* end = complete ? lineFeed + 1 : last;
        const auto room = kMaxHeaderLineLength + 1 - lineText.size();
        const auto keep = std::min(static_cast<std::size_t>(end - first), room);
        lineText.append(reinterpret_cast<const char*>(first), keep);
        aheadPos_ += static_cast<std::size_t>(end - first);
        if (complete) return true;
    }
}

// Returns whether the line was the "L" line, the last of the header.
bool DecompressRun::ProcessHeaderLine(const std::string& lineText, bool& extraFlightsNoted) {
    Console& console = env_.console;
    const bool directoryFull = values_.DirectoryFull();
    const HeaderLine line = TakeHeaderLine(lineText, values_);
    if (line.xorChecksum != 0) {
        ++result_.badCheckValues;
        env_.failures.HandleError(failure::kBadLineCrc, 0);
    }
    if (line.recordLetter == "C") {
        console.WriteLine("QDX" + values_.monitorModel + "  Ver" + values_.monitorVersion);
    } else if (line.recordLetter == "D" && directoryFull && !extraFlightsNoted) {
        console.WriteLine("More than 129 flights listed: the flights after the 129th are ignored");
        extraFlightsNoted = true;
    }
    return line.recordLetter == "L";
}

// Reads the header lines up to the "L" line. Returns false when the file ended before it.
bool DecompressRun::ReadHeaderSection() {
    bool extraFlightsNoted = false;
    std::string lineText;
    for (;;) {
        const bool complete = ReadHeaderLine(lineText);
        if (!complete && lineText.empty()) return false;
        if (ProcessHeaderLine(lineText, extraFlightsNoted)) return true;
        if (!complete) return false;
    }
}

void DecompressRun::ShowSummary() {
    Console& console = env_.console;
    console.Write(values_.aircraftId);
    console.NextPrintZone();
    console.WriteLine(DateText(values_.downloadMonth, values_.downloadDay, values_.downloadYear) +
                      " " + TimeText(values_.downloadHour, values_.downloadMinute, 0));
    std::string labels;
    for (auto label : kAlarmLabels) labels += label;
    console.WriteLine(labels);
    std::string limits;
    for (auto limit : values_.alarmLimits) limits += PrintedNumber(limit);
    console.WriteLine(limits);
}

// Loads the flight as the four buffers hold it; returns the number of bytes loaded. A file
// shorter than its directory leaves only what was there.
std::uint32_t DecompressRun::LoadFlight(std::uint32_t flightLength) {
    flightBytes_.resize(std::min(flightLength, kFlightBytesHeld));
    std::uint32_t loaded = 0;
    for (std::size_t b = 0; b < kFlightBufferCount; ++b) {
        const auto base = static_cast<std::uint32_t>(kFlightBufferSize * b);
        std::uint32_t size = 0;
        if (flightLength > base + kFlightBufferSize) {
            size = kFlightBufferSize;
        } else if (flightLength > base) {
            size = flightLength - base;
        }
        std::size_t got = 0;
        if (size > 0 && !Read(flightBytes_.data() + loaded, size, got, kReadFlight)) got = 0;
        loaded += static_cast<std::uint32_t>(got);
        if (got < size) result_.dataFileIncomplete = true;
    }
    flightBytes_.resize(loaded);
    return loaded;
}

// The rest of a flight longer than the buffers is passed over, so the next flight is read from
// its own first byte.
void DecompressRun::SkipRestOfFlight(std::uint32_t flightLength) {
    std::uint32_t rest = flightLength > kFlightBytesHeld ? flightLength - kFlightBytesHeld : 0;
    std::array<std::uint8_t, 4096> scratch{};
    while (rest > 0) {
        std::size_t got = 0;
        const std::size_t want = std::min<std::size_t>(rest, scratch.size());
        if (!Read(scratch.data(), want, got, kReadFlight) || got == 0) {
            result_.dataFileIncomplete = true;
            return;
        }
        rest -= static_cast<std::uint32_t>(got);
    }
}

// Returns false when the flight's header failed its check (no output file then).
bool DecompressRun::StartFlightOutput(FlightDecoder& decoder, CsvFileSink*& csv, ProgressRow& row) {
    const FlightHeader& header = decoder.Header();
    if (header.xorChecksum != 0) {
        env_.console.WriteLine("LineCS=" + PrintedNumber(header.xorChecksum));
        ++result_.badCheckValues;
        env_.failures.HandleError(failure::kBadFlightHeaderCrc, 0);
        return false;
    }
    decoder.SelectColumns(values_.Table(), values_.fuelFlowFormat);
    memory_.hasFuelFlow = decoder.Columns().hasFuelFlow;
    const CsvFileChoice choice = MakeCsvFileName(env_, header.flightNumber, dataFileName_);
    csv_ = std::make_unique<CsvFileSink>(env_, choice.csvFileOpen, csvDurationPos_);
    csv = csv_.get();
    const CalendarDate today = env_.clock.Today();
    const CsvHeaderFields fields =
        CsvHeaderFieldsOf(values_, today.month, today.day, today.year, choice.csvSuffix);
    csvDurationPos_ = WriteCsvHeader(*csv, fields, header, decoder.Columns());
    row.Start(header, choice.csvFileName);
    return true;
}

void DecompressRun::ProcessFlight(std::uint32_t flightLength, std::uint32_t loaded) {
    FlightDecoder decoder(std::span<const std::uint8_t>(flightBytes_.data(), loaded), flightLength);
    ProgressRow row(env_, result_);
    CsvFileSink* csv = nullptr;
    FlightEnd end = FlightEnd::CutShort;
    if (decoder.ReadHeader()) {
        if (!StartFlightOutput(decoder, csv, row)) return;
        end = decoder.DecodeRecords(csv, row);
    }
    if (end != FlightEnd::Ended) ++result_.flightsCutShort;
    if (end == FlightEnd::Overrun) {
        // The message stands on a line of its own, below the flight's progress row.
        if (env_.console.CursorColumn() != 1) env_.console.WriteLine();
        env_.console.WriteLine("FltOverrunErr");
    }
    if (csv != nullptr) {
        FinishCsvFile(*csv, csvDurationPos_, decoder.SampleCount());
        csv->Close();
    }
    env_.console.WriteLine();
}

void DecompressRun::ProcessFlights() {
    bool shortFileNoted = false;
    if (progress_ != nullptr) progress_->flightCount = values_.flightCount;
    for (int i = 0; i < values_.flightCount; ++i) {
        if (progress_ != nullptr) progress_->flightIndex = i;
        const std::uint32_t flightLength = values_.dirFlightLength[static_cast<std::size_t>(i)];
        if (flightLength == 0) continue;
        const std::uint32_t loaded = LoadFlight(flightLength);
        SkipRestOfFlight(flightLength);
        if (result_.dataFileIncomplete && !shortFileNoted) {
            env_.console.WriteLine("Data file is shorter than its flight directory");
            shortFileNoted = true;
        }
        if (loaded == 0) continue;
        ProcessFlight(flightLength, loaded);
    }
}

void DecompressRun::ShowFuelSettings() {
    if (memory_.hasFuelFlow != 255) return;
    std::string line;
    if (values_.fuelUnitCode < kFuelUnitLabels.size()) line = kFuelUnitLabels[values_.fuelUnitCode];
    line += "  MAIN=" + PrintedNumber(values_.fuelMain) +
            "  AUX=" + PrintedNumber(values_.fuelAux) +
            "  KF=" + PrintedNumber(values_.fuelKFactor);
    env_.console.WriteLine(line);
    env_.console.Present();
    if (env_.pause) env_.pause(1000);
}

void DecompressRun::WaitForContinue() {
    env_.console.WriteLine("Press any key to continue");
    WaitForKey(env_.console);
}

DecompressResult DecompressRun::Run() {
    ShowTitle(env_.console);
    // A data file that vanished since it was chosen is reported, not read: reading a file that
    // never opened would end the whole program.
    env_.failures.FileExists() = 1;
    const std::uint16_t opened = env_.files.OpenForReading(Channel::Data, dataFileName_);
    if (opened != failure::kNone && opened != failure::kFileNotFound) {
        // An unreadable file (or a folder, a FIFO) is named with the reason; the menu goes on.
        result_.dataFileMissing = true;
        ShowTitle(env_.console);
        ShowStatus(env_.console,
                   "Cannot read " + dataFileName_ + ": " + std::string(FileFailureReason(opened)));
        return result_;
    }
    if (!env_.failures.Succeeded(opened, kOpenDataFile)) {
        result_.dataFileMissing = true;
        env_.console.WriteLine("Data File Not Found: " + dataFileName_);
        WaitForContinue();
        ShowTitle(env_.console);
        return result_;
    }
    values_.StartDataFile();
    if (ReadHeaderSection()) {
        ShowSummary();
        ProcessFlights();
    } else {
        result_.dataFileIncomplete = true;
        env_.console.WriteLine("Data file is incomplete: it ends before its header does");
    }
    ShowFuelSettings();
    env_.failures.Succeeded(env_.files.Close(Channel::Data), kCloseDataFile);
    WaitForContinue();
    ShowTitle(env_.console);
    return result_;
}

}  // namespace

DecompressResult DeCompressDataFile(DecompressEnvironment& env, const std::string& dataFileName,
                                    DecompressMemory& memory, RunProgress* progress) {
    return DecompressRun(env, dataFileName, memory, progress).Run();
}

}  // namespace tarvex

#include "decompress/decompress_driver.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "decoding/byte_sink.h"
#include "decoding/csv_header.h"
#include "decoding/csv_line.h"
#include "decoding/data_file.h"
#include "decoding/flight_decoder.h"
#include "decoding/header_lines.h"
#include "decompress/flight_workers.h"
#include "decompress/output_naming.h"
#include "platform/failure_codes.h"
#include "platform/interrupts.h"
#include "platform/processors.h"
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
// More threads than this gain little (the kernel's writing is what is left) and would take
// more memory: each flight under way holds its bytes and its file's gathered writes.
constexpr int kMaxFlightJobs = 16;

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
    CsvFileSink(DecompressEnvironment& env, const CsvFileChoice& choice, std::int64_t lastPosition)
        : env_(env),
          name_(choice.csvFileName),
          open_(choice.csvFileOpen),
          position_(lastPosition) {}

    const std::string& Name() const { return name_; }
    // Until the file is closed whole; a failure on the way leaves it open here.
    bool IsOpen() const { return open_; }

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
    std::string name_;
    bool open_;
    std::int64_t position_;
};

// Why a flight decoded ahead of its turn stopped writing: the failure it met, reported in the
// flight's turn (by decoding it once more, then in turn).
struct AheadFailure {
    std::uint16_t code;
    int location;
};

// The CSV file of a flight decoded ahead of its turn, on a channel of its own. It reports
// nothing itself: the first failure ends the flight's decoding.
class AheadCsvSink final : public ByteSink {
  public:
    AheadCsvSink(FileSystem& files, Channel channel) : files_(files), channel_(channel) {}

    void Write(std::string_view bytes) override {
        Check(files_.Write(channel_, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                           bytes.size()),
              kWriteCsvLine);
    }
    std::int64_t Position() override {
        std::int64_t position = 0;
        Check(files_.WritePosition(channel_, position), kDurationPosition);
        return position;
    }
    void WriteAt(std::int64_t position, std::string_view bytes) override {
        Check(files_.MoveWritePosition(channel_, position), kMoveToDuration);
        Write(bytes);
    }
    void Close() { Check(files_.Close(channel_), kCloseCsvFile); }

  private:
    static void Check(std::uint16_t code, int location) {
        if (code != failure::kNone) throw AheadFailure{code, location};
    }
    FileSystem& files_;
    Channel channel_;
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

// The texts of the progress row depend only on the duration's hundredths and the percentage;
// their key is remembered from record to record: the duration's part changes only with the
// line count and the percentage only at byte counts known ahead, so most records need neither
// the float rounding nor a division.
class ProgressKeys {
  public:
    long long KeyOf(const FlightProgress& progress) {
        if (progress.flightLength != length_) {
            length_ = progress.flightLength;
            percentTo_ = 0;
            samples_ = 0;
        }
        if (progress.sampleCount != samples_ || durationKey_ < 0) {
            samples_ = progress.sampleCount;
            durationKey_ = DurationKey(DurationHours(progress.sampleCount));
        }
        const std::uint64_t consumed = progress.bytesConsumed;
        if (consumed < percentFrom_ || consumed >= percentTo_) TakePercent(consumed);
        return durationKey_ * 256 + percentDone_;
    }

  private:
    // The percentage q = (200 c + L) / (2 L) holds for c from ceil(L (2q - 1) / 200) up to
    // before ceil(L (2q + 1) / 200).
    void TakePercent(std::uint64_t consumed) {
        const std::uint64_t length = length_;
        const std::uint64_t q = (200 * consumed + length) / (2 * length);
        percentDone_ = static_cast<std::uint8_t>(q);
        percentFrom_ = q == 0 ? 0 : (length * (2 * q - 1) + 199) / 200;
        percentTo_ = (length * (2 * q + 1) + 199) / 200;
    }

    std::uint32_t length_ = 0;
    std::uint16_t samples_ = 0;
    long long durationKey_ = -1;
    std::uint8_t percentDone_ = 0;
    std::uint64_t percentFrom_ = 0;
    std::uint64_t percentTo_ = 0;
};

// The flight's progress row and the record check messages. The row is written when its texts
// change and after a message has moved the cursor to a new row; a write of the same texts at
// the same place would change nothing.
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
        rowMoved_ = true;
    }

    void OnRecordDone(const FlightProgress& progress) override {
        const long long key = keys_.KeyOf(progress);
        if (key == key_ && !rowMoved_) return;
        rowMoved_ = false;
        Console& console = env_.console;
        const float hours = DurationHours(progress.sampleCount);
        if (key / 256 != key_ / 256 || key_ < 0) durationText_ = ScreenDuration(hours) + " Hours";
        if (key % 256 != key_ % 256 || key_ < 0) {
            percentText_ = PrintedNumber(static_cast<std::uint8_t>(key % 256));
        }
        key_ = key;
        const int row = console.CursorRow();
        console.MoveCursor(row, kDurationColumn);
        console.Write(durationText_);
        console.MoveCursor(row, kPercentColumn);
        console.Write(percentText_);
    }

  private:
    DecompressEnvironment& env_;
    DecompressResult& result_;
    ProgressKeys keys_;
    long long key_ = -1;
    bool rowMoved_ = false;
    std::string durationText_;
    std::string percentText_;
};

// What a flight decoded ahead of its turn will show: the dropped records, in order, and the
// last progress report before each of them and before the end. The reports between would only
// flash by while its turn writes the screen in one go: the row's texts only grow, so the last
// ones cover them, and the row jumps to where the worker got. Replayed on a ProgressRow in the
// flight's turn, they leave the screen as the flight decoded in its turn leaves it.
struct RowEvent {
    FlightProgress progress;
    bool badRecord = false;
};

class RowRecorder final : public FlightObserver {
  public:
    explicit RowRecorder(std::vector<RowEvent>& events) : events_(events) {}

    void OnBadRecord() override { events_.push_back({{}, true}); }
    void OnRecordDone(const FlightProgress& progress) override {
        if (events_.empty() || events_.back().badRecord) {
            events_.push_back({progress, false});
        } else {
            events_.back().progress = progress;
        }
    }

  private:
    std::vector<RowEvent>& events_;
};

// Leaves the bytes a vector grows by uninitialised: a flight's buffer is read into at once, and
// clearing its 130,800 bytes first took a tenth of the reading thread's time.
template <typename T>
struct UninitializedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {  // NOLINT(readability-identifier-naming): the name allocators must use
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <typename U>
    explicit UninitializedAllocator(const UninitializedAllocator<U>& /*other*/) {}
    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
};

// One flight of the run: its bytes as read and the read failures met, reported in its turn;
// for a flight decoded ahead, its CSV file and what its turn will show.
struct FlightSlot {
    enum class Plan : std::uint8_t {
        Nothing,  // length 0: nothing is read and nothing shown
        InTurn,   // decoded when its turn comes, as on one thread
        Ahead,    // named and decoded by a worker before its turn
    };
    Plan plan = Plan::Nothing;
    std::uint32_t flightLength = 0;
    std::vector<std::uint8_t, UninitializedAllocator<std::uint8_t>> bytes;
    std::vector<std::pair<std::uint16_t, int>> readFailures;
    bool noteShortFile = false;

    std::unique_ptr<FlightDecoder> decoder;
    FlightHeader header;
    std::uint8_t hasFuelFlow = 0;
    CsvFileChoice choice;
    Channel channel = Channel::Csv;
    CsvHeaderFields fields;
    FlightEnd end = FlightEnd::Ended;
    std::vector<RowEvent> events;
    std::optional<AheadFailure> failed;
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
    std::size_t TakeAhead(std::uint8_t* buffer, std::size_t count);
    bool FillAhead();
    bool ReadHeaderLine(std::string& lineText);
    bool ProcessHeaderLine(const std::string& lineText, bool& extraFlightsNoted);
    bool ReadHeaderSection();
    void ShowSummary();
    void ReadFlight(FlightSlot& slot);
    void SkipRestOfFlight(FlightSlot& slot);
    // Reads a flight's bytes, from those the header reading read ahead first; a failure is
    // kept for the flight's turn. Returns false on a failure.
    bool ReadFlightBytes(FlightSlot& slot, std::uint8_t* buffer, std::size_t count,
                         std::size_t& got) {
        got = TakeAhead(buffer, count);
        if (got == count) return true;
        std::size_t more = 0;
        const std::uint16_t code = env_.files.Read(Channel::Data, buffer + got, count - got, more);
        got += more;
        if (code == failure::kNone) return true;
        slot.readFailures.emplace_back(code, kReadFlight);
        return false;
    }
    void ProcessFlights();
    void ProcessFlightsInTurn();
    void ProcessFlightsSideBySide(int jobs);
    bool PrepareAhead(std::size_t index, std::size_t window, FlightWorkers& workers);
    void DecodeAhead(FlightSlot& slot);
    void RemoveAheadFiles(std::size_t from, std::size_t prepared);
    void CommitFlight(FlightSlot& slot);
    void ShowFlightAhead(FlightSlot& slot);
    void ProcessFlight(const FlightSlot& slot);
    void ShowFlightEnd(FlightEnd end);
    void ReadInTurn(FlightSlot& slot, std::size_t index);
    bool StartFlightOutput(FlightDecoder& decoder, ProgressRow& row);
    void MarkInterrupted();
    void ShowFuelSettings();
    void WaitForContinue();
    bool StartsAsDataFile();
    void ConvertOpenedFile();
    ProgramEnd NamingFileCutShort(ProgramEnd end);

    DecompressEnvironment& env_;
    const std::string& dataFileName_;
    DecompressMemory& memory_;
    HeaderValues& values_;
    RunProgress* progress_;
    DecompressResult result_;
    std::unique_ptr<CsvFileSink> csv_;
    // Bytes read ahead of the header line being taken: a line is looked for in blocks, not a
    // byte per call, and what follows the "L" line is where the flights begin.
    std::vector<std::uint8_t> ahead_;
    std::size_t aheadPos_ = 0;
    std::int64_t csvDurationPos_ = 0;
    bool shortFileNoted_ = false;
    // Flights decoded side by side; the index of the flight whose turn it is.
    std::vector<FlightSlot> slots_;
    std::size_t turn_ = 0;
};

std::size_t DecompressRun::TakeAhead(std::uint8_t* buffer, std::size_t count) {
    const std::size_t take = std::min(count, ahead_.size() - aheadPos_);
    std::copy_n(ahead_.data() + aheadPos_, take, buffer);
    aheadPos_ += take;
    return take;
}

// Reads the next block of the file ahead; false at the end of the file or on a failure.
bool DecompressRun::FillAhead() {
    // The first block is the one that tells a data file from another file.
    constexpr std::size_t kAheadBlock = kDataFileProbeBytes;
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
    // A header that never ends is read to its end: a pending signal is noticed on the way.
    constexpr std::size_t kBlocksPerCheck = 16;
    lineText.clear();
    for (std::size_t block = 0;; ++block) {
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
        if (block % kBlocksPerCheck == kBlocksPerCheck - 1) env_.console.Present();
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

// Loads the flight as the four buffers hold it, keeping only what was there when the file is
// shorter than its directory, and passes over the rest of a flight longer than the buffers.
// Read failures are kept for the flight's turn, where they are reported.
void DecompressRun::ReadFlight(FlightSlot& slot) {
    const std::uint32_t flightLength = slot.flightLength;
    slot.bytes.resize(std::min(flightLength, kFlightBytesHeld));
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
        if (size > 0 && !ReadFlightBytes(slot, slot.bytes.data() + loaded, size, got)) got = 0;
        loaded += static_cast<std::uint32_t>(got);
        if (got < size) result_.dataFileIncomplete = true;
    }
    slot.bytes.resize(loaded);
    SkipRestOfFlight(slot);
    if (result_.dataFileIncomplete && !shortFileNoted_) {
        slot.noteShortFile = true;
        shortFileNoted_ = true;
    }
}

// The rest of a flight longer than the buffers is passed over, so the next flight is read from
// its own first byte. A pending signal is noticed between blocks.
void DecompressRun::SkipRestOfFlight(FlightSlot& slot) {
    constexpr std::uint32_t kBlocksPerCheck = 16;
    const std::uint32_t flightLength = slot.flightLength;
    std::uint32_t rest = flightLength > kFlightBytesHeld ? flightLength - kFlightBytesHeld : 0;
    if (rest == 0) return;
    std::vector<std::uint8_t> scratch(std::min<std::size_t>(rest, std::size_t{1} << 16));
    for (std::uint32_t block = 1; rest > 0; ++block) {
        std::size_t got = 0;
        const std::size_t want = std::min<std::size_t>(rest, scratch.size());
        if (!ReadFlightBytes(slot, scratch.data(), want, got) || got == 0) {
            result_.dataFileIncomplete = true;
            return;
        }
        rest -= static_cast<std::uint32_t>(got);
        if (block % kBlocksPerCheck == 0) env_.console.Present();
    }
}

// Returns false when the flight's header failed its check (no output file then).
bool DecompressRun::StartFlightOutput(FlightDecoder& decoder, ProgressRow& row) {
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
    if (!choice.csvFileOpen) result_.flightsWithoutFile.push_back(header.flightNumber);
    csv_ = std::make_unique<CsvFileSink>(env_, choice, csvDurationPos_);
    const CalendarDate today = env_.clock.Today();
    const CsvHeaderFields fields =
        CsvHeaderFieldsOf(values_, today.month, today.day, today.year, choice.csvSuffix);
    csvDurationPos_ = WriteCsvHeader(*csv_, fields, header, decoder.Columns());
    row.Start(header, choice.csvFileName);
    return true;
}

// A signal ends the run at once: the CSV file being written keeps every line written so far,
// and its duration reads "Interrupted", so that it cannot pass for a finished file.
void DecompressRun::MarkInterrupted() {
    if (!csv_) return;
    static constexpr std::string_view kInterrupted = "Interrupted";
    env_.files.MoveWritePosition(Channel::Csv, csvDurationPos_);
    env_.files.Write(Channel::Csv, reinterpret_cast<const std::uint8_t*>(kInterrupted.data()),
                     kInterrupted.size());
    env_.files.Close(Channel::Csv);
    csv_.reset();
}

// How a flight ended, as both ways of decoding it show it.
void DecompressRun::ShowFlightEnd(FlightEnd end) {
    if (end == FlightEnd::LineLimit) {
        ++result_.flightsAtLineLimit;  // the screen shows nothing of it
    } else if (end != FlightEnd::Ended) {
        ++result_.flightsCutShort;
    }
    if (end == FlightEnd::Overrun) {
        // The message stands on a line of its own, below the flight's progress row.
        if (env_.console.CursorColumn() != 1) env_.console.WriteLine();
        env_.console.WriteLine("FltOverrunErr");
    }
}

// The flight decoded in its turn: rows, CSV file and failures as they come.
void DecompressRun::ProcessFlight(const FlightSlot& slot) {
    FlightDecoder decoder(std::span<const std::uint8_t>(slot.bytes.data(), slot.bytes.size()),
                          slot.flightLength);
    ProgressRow row(env_, result_);
    FlightEnd end = FlightEnd::CutShort;
    try {
        if (decoder.ReadHeader()) {
            if (!StartFlightOutput(decoder, row)) return;
            end = decoder.DecodeRecords(csv_.get(), row);
        }
    } catch (const InterruptRequested&) {
        MarkInterrupted();
        throw;
    }
    ShowFlightEnd(end);
    if (csv_) {
        FinishCsvFile(*csv_, csvDurationPos_, decoder.SampleCount());
        csv_->Close();
        csv_.reset();
    }
    env_.console.WriteLine();
}

// The flight's turn: first what reading it met, then the flight.
void DecompressRun::CommitFlight(FlightSlot& slot) {
    if (slot.plan == FlightSlot::Plan::Nothing) return;
    for (const auto& [code, location] : slot.readFailures) env_.failures.Succeeded(code, location);
    if (slot.noteShortFile)
        env_.console.WriteLine("Data file is shorter than its flight directory");
    if (slot.bytes.empty()) return;
    if (slot.plan == FlightSlot::Plan::Ahead) {
        ShowFlightAhead(slot);
    } else {
        ProcessFlight(slot);
    }
}

// Reads flight index for decoding in its turn; a flight of length 0 has nothing to read or show.
void DecompressRun::ReadInTurn(FlightSlot& slot, std::size_t index) {
    slot.flightLength = values_.dirFlightLength[index];
    if (slot.flightLength == 0) return;
    slot.plan = FlightSlot::Plan::InTurn;
    ReadFlight(slot);
}

void DecompressRun::ProcessFlightsInTurn() {
    FlightSlot slot;  // its buffer is kept from flight to flight
    for (turn_ = 0; turn_ < values_.flightCount; ++turn_) {
        if (progress_ != nullptr) progress_->flightIndex = static_cast<int>(turn_);
        slot.readFailures.clear();
        slot.noteShortFile = false;
        slot.plan = FlightSlot::Plan::Nothing;
        ReadInTurn(slot, turn_);
        CommitFlight(slot);
        env_.console.Present();  // where a signal is noticed
    }
}

// Reads flight index and, when it may, names it and hands it to a worker. Returns false when
// the flights after it may not be named ahead: its naming or its reading met something that
// is reported in its turn and may change what follows.
bool DecompressRun::PrepareAhead(std::size_t index, std::size_t window, FlightWorkers& workers) {
    FlightSlot& slot = slots_[index];
    ReadInTurn(slot, index);
    if (slot.plan == FlightSlot::Plan::Nothing) return true;
    if (!slot.readFailures.empty()) return false;
    if (slot.bytes.empty()) return true;
    slot.decoder = std::make_unique<FlightDecoder>(
        std::span<const std::uint8_t>(slot.bytes.data(), slot.bytes.size()), slot.flightLength);
    // A flight cut short in its header or with a bad header writes no file: its turn shows it.
    if (!slot.decoder->ReadHeader() || slot.decoder->Header().xorChecksum != 0) {
        slot.decoder.reset();
        return true;
    }
    slot.header = slot.decoder->Header();
    // At most `window` flights are under way, so as many channels (and their buffers) serve.
    slot.channel = CsvChannel(1 + static_cast<int>(index % window));
    if (!MakeCsvFileNameAhead(env_.files, slot.channel, slot.header.flightNumber, slot.choice)) {
        slot.decoder.reset();
        return false;
    }
    slot.decoder->SelectColumns(values_.Table(), values_.fuelFlowFormat);
    slot.hasFuelFlow = slot.decoder->Columns().hasFuelFlow;
    const CalendarDate today = env_.clock.Today();
    slot.fields =
        CsvHeaderFieldsOf(values_, today.month, today.day, today.year, slot.choice.csvSuffix);
    slot.plan = FlightSlot::Plan::Ahead;
    workers.Submit(index, [this, &slot] { DecodeAhead(slot); });
    return true;
}

// On a worker: the flight's whole CSV file, and what its turn is to show.
void DecompressRun::DecodeAhead(FlightSlot& slot) {
    FlightDecoder& decoder = *slot.decoder;
    AheadCsvSink csv(env_.files, slot.channel);
    RowRecorder recorder(slot.events);
    try {
        slot.end = WriteFlightCsv(decoder, slot.fields, csv, recorder);
        csv.Close();
    } catch (const AheadFailure& failure) {
        slot.failed = failure;
        env_.files.Close(slot.channel);
    }
    slot.decoder.reset();
}

// The flight's turn after a worker decoded it: the rows the decoding in turn shows.
void DecompressRun::ShowFlightAhead(FlightSlot& slot) {
    memory_.hasFuelFlow = slot.hasFuelFlow;
    env_.failures.FileExists() = 0;  // as naming leaves it
    ProgressRow row(env_, result_);
    row.Start(slot.header, slot.choice.csvFileName);
    for (const RowEvent& event : slot.events) {
        if (event.badRecord) {
            row.OnBadRecord();
        } else {
            row.OnRecordDone(event.progress);
        }
    }
    ShowFlightEnd(slot.end);
    env_.console.WriteLine();
}

// Files made ahead for flights whose turn has not come are removed; those flights are decoded
// in their turn instead, so what is left is what a run on one thread leaves.
void DecompressRun::RemoveAheadFiles(std::size_t from, std::size_t prepared) {
    for (std::size_t i = from; i < prepared; ++i) {
        FlightSlot& slot = slots_[i];
        if (slot.plan != FlightSlot::Plan::Ahead) continue;
        env_.files.Close(slot.channel);
        env_.files.Delete(slot.choice.csvFileName);
        slot.plan = FlightSlot::Plan::InTurn;
        slot.events.clear();
        slot.failed.reset();
    }
}

// Flights are read, named and handed to the workers in flight order, a few ahead of the turn;
// each turn shows its flight's rows once its worker is done. Whatever may be reported (a read
// failure, a naming that meets anything unusual, a worker's write failure) stops the naming
// ahead, and from that flight on every flight is decoded in its turn.
void DecompressRun::ProcessFlightsSideBySide(int jobs) {
    const std::size_t count = values_.flightCount;
    slots_ = std::vector<FlightSlot>(count);
    // A few flights more than workers, so that a worker done early finds the next one read.
    const auto window =
        std::min<std::size_t>(static_cast<std::size_t>(jobs + jobs / 4 + 1), kCsvChannelCount - 1);
    FlightWorkers workers(jobs, count);
    std::size_t prepared = 0;
    std::size_t inTurnFrom = count;
    bool showing = false;  // the turn's rows are being shown: its file is done and stays
    try {
        for (turn_ = 0; turn_ < count; ++turn_) {
            while (inTurnFrom == count && prepared < count && prepared < turn_ + window) {
                if (!PrepareAhead(prepared, window, workers)) inTurnFrom = prepared;
                ++prepared;
            }
            FlightSlot& slot = slots_[turn_];
            if (prepared == turn_) {
                ReadInTurn(slot, turn_);
                ++prepared;
            }
            workers.WaitFor(turn_);
            if (slot.failed) {
                inTurnFrom = turn_;
                workers.Stop();
                RemoveAheadFiles(turn_, prepared);
            }
            // Nothing runs beside a flight whose turn may end the program.
            if (turn_ >= inTurnFrom) workers.Stop();
            if (progress_ != nullptr) progress_->flightIndex = static_cast<int>(turn_);
            showing = true;
            CommitFlight(slot);
            showing = false;
            slot = FlightSlot();
            env_.console.Present();  // where a signal is noticed
        }
    } catch (...) {
        workers.Stop();
        RemoveAheadFiles(showing ? turn_ + 1 : turn_, prepared);
        throw;
    }
}

void DecompressRun::ProcessFlights() {
    if (progress_ != nullptr) progress_->flightCount = values_.flightCount;
    const int jobs = env_.flightJobs > 0 ? env_.flightJobs : UsableProcessorCount();
    if (jobs <= 1 || values_.flightCount < 2) {
        ProcessFlightsInTurn();
    } else {
        ProcessFlightsSideBySide(std::min({jobs, kMaxFlightJobs, int{values_.flightCount}}));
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
    if (env_.waitForKey) env_.console.WriteLine("Press any key to continue");
    // Below the prompt, where the screen has nothing else: the flights written nowhere.
    for (const std::string& text : FlightsWithoutFileTexts(result_)) env_.console.WriteLine(text);
    if (env_.waitForKey) WaitForKey(env_.console);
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
    if (env_.refuseOtherFiles && !StartsAsDataFile()) {
        result_.notDataFile = true;
        env_.files.Close(Channel::Data);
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

// The first block of the file, which the header lines are then read from.
bool DecompressRun::StartsAsDataFile() {
    FillAhead();
    return LooksLikeDataFile(ahead_);
}

void DecompressRun::ConvertOpenedFile() {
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
}

// A failure that ends the program while a CSV file is written leaves that file cut off, perhaps
// inside a line and without its duration: its name goes on the row below the failure's
// message, and with the message that stays when the program has ended.
ProgramEnd DecompressRun::NamingFileCutShort(ProgramEnd end) {
    if (!csv_ || !csv_->IsOpen()) return end;
    end.note = "Left incomplete: " + csv_->Name();
    env_.console.WriteLine(end.note);
    env_.console.Present();
    return end;
}

}  // namespace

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
        texts.push_back(which + ": no CSV file written, all 53 names are taken");
    }
    return texts;
}

DecompressResult DeCompressDataFile(DecompressEnvironment& env, const std::string& dataFileName,
                                    DecompressMemory& memory, RunProgress* progress) {
    return DecompressRun(env, dataFileName, memory, progress).Run();
}

}  // namespace tarvex

#include <algorithm>
#include <exception>
#include <span>

#include "conversion/decompress_run.h"
#include "platform/failure_codes.h"
#include "platform/interrupts.h"

namespace tarvex {

namespace {

constexpr Location kRemoveAheadFile{3405};

}  // namespace

// Places flight index; a flight of length 0 has nothing to read or show.
void DecompressRun::PlanFlight(FlightSlot& slot, std::size_t index) {
    slot.place = flights_[index];
    if (slot.place.flightLength != 0) slot.plan = FlightSlot::Plan::InTurn;
}

// The steps before a flight's records, the same in its turn and ahead of it: the header's
// check, the columns, the file's name and the CSV header's fields. Ahead of its turn nothing is
// reported or shown.
FlightStart DecompressRun::StartFlight(FlightSlot& slot, FlightDecoder& decoder,
                                       FailurePolicy policy) {
    const FlightHeader& header = decoder.Header();
    if (header.xorChecksum != 0) {
        if (!policy.Reports()) return FlightStart::BadHeader;
        env_.console.WriteLine("LineCS=" + PrintedNumber(header.xorChecksum));
        ++result_.badCheckValues;
        policy.Handler().HandleError(failure::kBadFlightHeaderCrc, kNoLocation);
        return FlightStart::BadHeader;
    }
    slot.header = header;
    decoder.SelectColumns(values_.Table(), values_.fuelFlowFormat);
    slot.hasFuelFlow = decoder.Columns().hasFuelFlow;
    if (policy.Reports()) memory_.hasFuelFlow = slot.hasFuelFlow;
    slot.choice = NameFlight(slot.channel, header.flightNumber, policy);
    if (slot.choice.outcome == NameOutcome::Stopped) return FlightStart::NotNamed;
    if (slot.choice.outcome == NameOutcome::AllTaken) {
        for (const std::string& row : NamesUsedUpRows(header.flightNumber, dataFileName_)) {
            env_.console.WriteLine(row);
        }
    }
    if (slot.choice.outcome == NameOutcome::NotCreated ||
        slot.choice.outcome == NameOutcome::AllTaken) {
        result_.flightsWithoutFile.push_back(header.flightNumber);
    }
    const CalendarDate today = env_.clock.Today();
    slot.fields =
        CsvHeaderFieldsOf(values_, today.month, today.day, today.year, slot.choice.csvSuffix);
    return FlightStart::Ready;
}

// In its turn a flight's name is looked for in the folder, and the book, once listed, learns
// what the looking found; ahead of its turn the name comes from the book, where the folder could
// be listed, and the flight's worker creates the file.
CsvFileChoice DecompressRun::NameFlight(Channel channel, std::uint16_t flightNumber,
                                        FailurePolicy policy) {
    NameBook& book = Names();
    if (policy.Reports()) {
        return MakeCsvFileName(env_.files, channel, flightNumber, policy,
                               book.IsListed() ? &book : nullptr);
    }
    if (book.Listed(env_.files)) return ReserveCsvFileName(book, flightNumber);
    return MakeCsvFileName(env_.files, channel, flightNumber, policy);
}

// How a flight ended, as both ways of decoding it show it.
void DecompressRun::ShowFlightEnd(FlightEnd end) {
    if (end == FlightEnd::LineLimit) {
        ++result_.flightsAtLineLimit;  // the screen shows nothing of it
    } else if (end != FlightEnd::Ended) {
        ++result_.flightsCutShort;
    }
    if (end == FlightEnd::Overrun) ShowOverrun(env_.console);
}

// Keeps which flight met a fault for the closing rows: numbered is the header that passed its
// check, null when the flight has none.
void DecompressRun::NoteFlightFaults(const FlightHeader* numbered, std::uint64_t checksBefore,
                                     FlightEnd end) {
    if (result_.badCheckValues > checksBefore) {
        if (numbered != nullptr) {
            result_.flightsFailingChecks.push_back(numbered->flightNumber);
        } else {
            ++result_.unnumberedFlightsFailingChecks;
        }
    }
    if (end == FlightEnd::Ended || end == FlightEnd::LineLimit) return;
    if (numbered != nullptr) {
        result_.flightsCutShortNumbered.push_back(numbered->flightNumber);
    } else {
        ++result_.unnumberedFlightsCutShort;
    }
}

// The flight decoded in its turn: rows, CSV file and failures as they come.
void DecompressRun::ProcessFlight(FlightSlot& slot) {
    FlightDecoder decoder(std::span<const std::uint8_t>(turnBuffer_.data(), turnBuffer_.size()),
                          slot.place.flightLength);
    ProgressRow row(env_.console, env_.failures, result_.badCheckValues, env_.showRows);
    FlightEnd end = FlightEnd::CutShort;
    slot.channel = Channel::Csv;
    const std::uint64_t checksBefore = result_.badCheckValues;
    bool numbered = false;
    try {
        if (decoder.ReadHeader()) {
            if (StartFlight(slot, decoder, TurnPolicy()) != FlightStart::Ready) {
                NoteFlightFaults(nullptr, checksBefore, FlightEnd::Ended);
                return;
            }
            numbered = true;
            csv_ = std::make_unique<CsvSink>(env_.files, slot.channel, TurnPolicy(), slot.choice,
                                             csvDurationPos_);
            csvDurationPos_ = WriteCsvHeader(*csv_, slot.fields, slot.header, decoder.Columns());
            row.Start(slot.header, slot.choice.csvFileName);
            end = decoder.DecodeRecords(csv_.get(), row);
        }
    } catch (const InterruptRequested&) {
        MarkInterrupted();
        throw;
    }
    ShowFlightEnd(end);
    NoteFlightFaults(numbered ? &slot.header : nullptr, checksBefore, end);
    if (csv_) {
        FinishCsvFile(*csv_, csvDurationPos_, decoder.SampleCount());
        csv_->Close();
        csv_.reset();
    }
    env_.console.WriteLine();
}

// The run cannot go on (memory or another resource ran out): a file of which any part is
// missing is removed rather than left to pass for the flight.
void DecompressRun::AbandonCsvFile() {
    if (!csv_) return;
    const std::string name = csv_->Name();
    const bool open = csv_->IsOpen();
    csv_.reset();
    // A failure is ending the run already; it is the one the program ends with.
    constexpr const char* kEnding = "the run is ending on an earlier failure";
    IgnoreFailure(env_.files.Close(Channel::Csv), kEnding);
    if (open) IgnoreFailure(env_.files.Delete(name), kEnding);
}

// The flight's turn: first what reading it met, then the flight. A flight decoded in its turn
// is read now, the same way a worker reads one.
void DecompressRun::CommitFlight(FlightSlot& slot) {
    if (slot.plan == FlightSlot::Plan::Nothing) return;
    if (slot.plan == FlightSlot::Plan::InTurn)
        slot.read = reader_.ReadFlight(slot.place, turnBuffer_);
    for (const auto& [code, location] : slot.read.readFailures) {
        env_.failures.Succeeded(code, location);
    }
    NoteFileEnd(slot.read);
    if (slot.plan == FlightSlot::Plan::Ahead) {
        ShowFlightAhead(slot);
    } else if (!turnBuffer_.empty()) {
        ProcessFlight(slot);
    }
}

// The first flight that the file ends in notes it in its turn.
void DecompressRun::NoteFileEnd(const FlightRead& read) {
    if (!read.fileEnded) return;
    result_.dataFileIncomplete = true;
    if (shortFileNoted_) return;
    env_.console.WriteLine("Data file is shorter than its flight directory");
    shortFileNoted_ = true;
}

// Reads flight index's header and, when it may, names the flight and hands it to a worker,
// which reads the rest. Returns false when the flights after it may not be named ahead: its
// naming or its reading met something that is reported in its turn and may change what
// follows.
bool DecompressRun::PrepareAhead(std::size_t index, FlightWorkers& workers) {
    FlightSlot& slot = slots_[index];
    PlanFlight(slot, index);
    if (slot.plan == FlightSlot::Plan::Nothing) return true;
    std::size_t got = 0;
    if (!reader_.ReadFlightHeader(slot.place, slot.headerBytes, got)) return false;
    FlightDecoder decoder(std::span<const std::uint8_t>(slot.headerBytes.data(), got),
                          slot.place.flightLength);
    // A flight cut short in its header or with a bad header writes no file: its turn shows it.
    if (!decoder.ReadHeader()) return true;
    // At most a window of flights is under way, so as many channels (and their buffers) serve.
    slot.channel = CsvChannel(1 + static_cast<int>(index % ahead_.window));
    const FlightStart start = StartFlight(slot, decoder, FailurePolicy::Ahead());
    if (start != FlightStart::Ready) return start == FlightStart::BadHeader;
    slot.plan = FlightSlot::Plan::Ahead;
    slot.fileMade = slot.choice.Created();
    workers.Submit(index,
                   [this, &slot](std::size_t thread) { DecodeAhead(slot, pool_->Buffer(thread)); });
    return true;
}

// On a worker: the flight's bytes, its whole CSV file, and what its turn is to show.
void DecompressRun::DecodeAhead(FlightSlot& slot, FlightBuffer& bytes) {
    slot.read = reader_.ReadFlight(slot.place, bytes);
    FlightDecoder decoder(std::span<const std::uint8_t>(bytes.data(), bytes.size()),
                          slot.place.flightLength);
    if (!slot.read.readFailures.empty() || bytes.size() < slot.headerBytes.size() ||
        !std::equal(slot.headerBytes.begin(), slot.headerBytes.end(), bytes.begin()) ||
        !decoder.ReadHeader()) {
        slot.readAgain = true;
        return;
    }
    if (!CreateReservedFile(slot)) return;
    decoder.SelectColumns(values_.Table(), values_.fuelFlowFormat);
    CsvSink csv(env_.files, slot.channel, FailurePolicy::Ahead(), slot.choice, 0);
    RowRecorder recorder(slot.events, env_.showRows);
    try {
        slot.end = WriteFlightCsv(decoder, slot.fields, csv, recorder);
        csv.Close();
    } catch (const CsvWriteFailure& failure) {
        slot.failed = failure;
        IgnoreFailure(env_.files.Close(slot.channel), "the flight's turn removes the file");
    }
}

// On a worker: the file of a flight named from the book. A name that someone made since the
// listing, or any other failure, leaves the flight to its turn, which looks for its name.
bool DecompressRun::CreateReservedFile(FlightSlot& slot) {
    if (slot.choice.outcome != NameOutcome::Reserved) return true;
    const Failure code = env_.files.CreateNew(slot.channel, slot.choice.csvFileName);
    if (code != failure::kNone) {
        slot.nameTaken = code == failure::kFileExists;
        slot.readAgain = true;
        return false;
    }
    slot.choice.outcome = NameOutcome::Created;
    slot.fileMade = true;
    return true;
}

// The flight's turn after a worker decoded it: the rows the decoding in turn shows.
void DecompressRun::ShowFlightAhead(FlightSlot& slot) {
    memory_.hasFuelFlow = slot.hasFuelFlow;
    ProgressRow row(env_.console, env_.failures, result_.badCheckValues, env_.showRows);
    const std::uint64_t checksBefore = result_.badCheckValues;
    row.Start(slot.header, slot.choice.csvFileName);
    ReplayRows(slot.events, row);
    ShowFlightEnd(slot.end);
    NoteFlightFaults(&slot.header, checksBefore, slot.end);
    env_.console.WriteLine();
}

// Files made ahead for flights whose turn has not come are removed; those flights are decoded
// in their turn instead, so what is left is what a run on one thread leaves. Returns the first
// failure to remove one: a file that stays would pass for its flight.
Failure DecompressRun::RemoveAheadFiles(std::size_t from, std::size_t to) {
    Failure first = failure::kNone;
    for (std::size_t i = from; i < to; ++i) {
        FlightSlot& slot = slots_[i];
        if (slot.plan != FlightSlot::Plan::Ahead) continue;
        Failure removed = failure::kNone;
        if (slot.fileMade) {
            IgnoreFailure(env_.files.Close(slot.channel), "the file is deleted next");
            removed = env_.files.Delete(slot.choice.csvFileName);
            if (first == failure::kNone) first = removed;
        }
        // A name that is free again is free for the flight in its turn, as on one thread.
        if (removed == failure::kNone && !slot.nameTaken) {
            Names().Forget(slot.choice.csvFileName);
        }
        slot.plan = FlightSlot::Plan::InTurn;
        slot.fileMade = false;
        slot.nameTaken = false;
        slot.events.clear();
        slot.failed.reset();
        slot.readAgain = false;
    }
    return first;
}

namespace {

std::uint64_t FlightBytes(const std::vector<FlightBlock>& flights) {
    std::uint64_t bytes = 0;
    for (const FlightBlock& flight : flights) bytes += flight.flightLength;
    return bytes;
}

}  // namespace

// How far flights are decoded ahead on the pool's threads.
AheadCapacity DecompressRun::AheadCapacityFor(std::size_t flightCount) const {
    const int jobs = std::min(pool_->Threads(), static_cast<int>(flightCount));
    if (jobs <= 1 || FlightBytes(flights_) < env_.aheadFromBytes) return {};
    // Twice as many flights as workers are under way, so that a worker done early finds the
    // next one named while the turn waits on a slower flight; a flight ahead holds only its
    // open file and its rows, as its bytes are in its worker's buffer.
    return {jobs, std::min<std::size_t>(static_cast<std::size_t>(2 * jobs), kCsvChannelCount - 1)};
}

// The run's own pool when it was given none, with no more threads than flights.
FlightPool& DecompressRun::PoolFor(std::size_t flightCount, std::optional<FlightPool>& own) {
    if (env_.pool != nullptr) return *env_.pool;
    const int threads = std::min(FlightThreadsFor(env_.flightJobs), static_cast<int>(flightCount));
    return own.emplace(threads, env_.threads);
}

// Flights are read in flight order, one turn each. With more than one job they are also named
// and handed to the workers, a window ahead of the turn; each turn shows its flight's rows once
// its worker is done. Whatever may be reported (a read failure, a naming that meets anything
// unusual, a worker's write failure) stops the naming ahead, and from that flight on every
// flight is decoded in its turn; with one job every flight is.
void DecompressRun::ProcessFlights() {
    const std::size_t count = values_.flightCount;
    if (progress_ != nullptr) progress_->flightCount = values_.flightCount;
    std::optional<FlightPool> own;
    pool_ = &PoolFor(count, own);
    ahead_ = AheadCapacityFor(count);
    slots_ = std::vector<FlightSlot>(count);
    FlightWorkers& workers = pool_->Workers();
    workers.Restart(count);
    at_ = FlightCursors{.inTurnFrom = ahead_.window == 0 ? 0 : count};
    try {
        for (; at_.turn < count; ++at_.turn) TakeTurn(workers);
    } catch (const std::exception&) {
        AbandonCsvFile();
        StopAhead(workers);
        throw;
    } catch (...) {
        StopAhead(workers);
        throw;
    }
    workers.Stop();
}

// One flight's turn: the flights after it are named ahead as far as the window reaches, the
// turn's flight gets its plan if it has none, its worker is waited for, and it is shown.
void DecompressRun::TakeTurn(FlightWorkers& workers) {
    NameAhead(workers);
    const std::size_t turn = at_.turn;
    FlightSlot& slot = slots_[turn];
    if (at_.planned == turn) PlanFlight(slot, at_.planned++);
    workers.WaitFor(turn);
    if (slot.failed || slot.readAgain) DecodeInTurnFrom(turn, workers);
    // Nothing runs beside a flight whose turn may end the program.
    if (turn >= at_.inTurnFrom) workers.Stop();
    if (progress_ != nullptr) progress_->flightIndex = static_cast<int>(turn);
    at_.kept = turn + 1;
    CommitFlight(slot);
    slot = FlightSlot();
    env_.console.Present();  // where a signal is noticed
}

// While flights are named ahead, those up to the window's end are planned; the first whose
// naming stops is decoded in its turn, and so is every flight after it.
void DecompressRun::NameAhead(FlightWorkers& workers) {
    const std::size_t end = std::min(slots_.size(), at_.turn + ahead_.window);
    while (NamingAhead() && at_.planned < end) {
        if (!PrepareAhead(at_.planned, workers)) at_.inTurnFrom = at_.planned;
        ++at_.planned;
    }
}

// A flight's worker met what its turn must report: the workers stop, the files made ahead from
// it on go, and from it on every flight is decoded in its turn.
void DecompressRun::DecodeInTurnFrom(std::size_t index, FlightWorkers& workers) {
    at_.inTurnFrom = index;
    workers.Stop();
    env_.failures.HandleError(RemoveAheadFiles(index, at_.planned), kRemoveAheadFile);
}

// The run stops: nothing more is decoded ahead, and of the files made ahead only those of the
// flights whose rows were shown stay.
void DecompressRun::StopAhead(FlightWorkers& workers) {
    workers.Stop();
    IgnoreFailure(RemoveAheadFiles(at_.kept, at_.planned),
                  "the run is ending on an earlier failure");
}

}  // namespace tarvex

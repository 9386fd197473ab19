#include "report/flight_samples_from_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "decoding/tarvex_decoding.h"
#include "platform/utf8_path.h"
#include "report/column_kinds.h"
#include "report/slot_workers.h"

namespace tarvex::report {

namespace {

// The data file, read a piece at a time: its header lines first, then each flight's bytes as
// the flight is decoded, so a large file is never held whole. Only a regular file is opened:
// a folder fails in the middle of the read, and opening a FIFO would wait for a writer that may
// never come.
class DataFileReader {
  public:
    explicit DataFileReader(const std::string& path) {
        using std::filesystem::file_type;
        std::error_code error;
        const std::filesystem::path file = PathFromText(path);
        const file_type type = std::filesystem::status(file, error).type();
        if (type == file_type::not_found || type == file_type::none) {
            throw DataFileUnreadable("cannot be opened");
        }
        if (type != file_type::regular) throw DataFileUnreadable("is not a file");
        errno = 0;
        in_.open(file, std::ios::binary);
        if (!in_) {
            // The reason matters where the file is sound: no file handle was left for it.
            const int reason = errno;
            throw DataFileUnreadable(reason == 0 ? std::string("cannot be opened")
                                                 : "cannot be opened: " +
                                                       std::string(std::strerror(reason)));
        }
        size_ = static_cast<std::uint64_t>(std::filesystem::file_size(file, error));
        if (error) throw DataFileUnreadable("cannot be read");
    }
    std::uint64_t Size() const { return size_; }

    // The bytes from offset on, at most count of them (fewer at the end of the file).
    void ReadAt(std::uint64_t offset, std::size_t count, std::vector<std::uint8_t>& into) {
        const std::uint64_t available = offset < size_ ? size_ - offset : 0;
        into.resize(static_cast<std::size_t>(std::min<std::uint64_t>(count, available)));
        if (into.empty()) return;
        try {
            in_.clear();
            in_.seekg(static_cast<std::streamoff>(offset));
            in_.read(reinterpret_cast<char*>(into.data()),
                     static_cast<std::streamsize>(into.size()));
            if (!in_.bad() && static_cast<std::size_t>(in_.gcount()) == into.size()) return;
        } catch (const std::ios_base::failure&) {
            // the stream library's way of saying a read failed
        }
        throw DataFileUnreadable("cannot be read");
    }

  private:
    std::ifstream in_;
    std::uint64_t size_ = 0;
};

// Where each listed flight's bytes start in the file, and how many of them it holds.
struct FlightPlace {
    std::uint32_t flightLength = 0;
    std::uint64_t start = 0;
    std::size_t present = 0;
};

// The header lines, read a block at a time once the file's start shows a data file, so that
// neither another file nor a long run of damaged lines is ever held; the flights placed by the
// directory. Of the lines only the record letters of the damaged ones are kept.
DataFileLayout ReadHeader(DataFileReader& file, std::string& badLetters,
                          std::vector<FlightPlace>& places) {
    std::vector<std::uint8_t> block;
    file.ReadAt(0, kDataFileProbeBytes, block);
    if (!LooksLikeDataFile(block)) throw DataFileUnreadable("not a data file");
    std::uint64_t offset = 0;
    const DataFileBlocks next = [&](std::span<std::uint8_t> into) {
        file.ReadAt(offset, into.size(), block);
        std::copy(block.begin(), block.end(), into.begin());
        offset += block.size();
        return block.size();
    };
    DataFileLayout layout = ReadDataFileLayout(next, {}, [&](const HeaderLineTaken& taken) {
        const HeaderLine& line = taken.line;
        if (line.xorChecksum != 0)
            badLetters += line.recordLetter.empty() ? "?" : line.recordLetter;
    });
    if (!layout.headerComplete) return layout;
    for (const FlightBlock& flight : layout.flights) {
        const std::uint64_t at = flight.start;
        const std::uint64_t held = std::min<std::uint64_t>(flight.flightLength, kFlightBytesHeld);
        const std::uint64_t present = at < file.Size() ? std::min(held, file.Size() - at) : 0;
        if (at + flight.flightLength > file.Size()) layout.dataFileIncomplete = true;
        places.push_back({flight.flightLength, at, static_cast<std::size_t>(present)});
    }
    return layout;
}

// "GPH" from the CSV header's "     F/F GPH"; empty for a code without a unit.
std::string FuelUnitName(int fuelUnitCode) {
    const std::string text = FuelUnitText(fuelUnitCode);
    return text.substr(text.find_last_of(' ') + 1);
}

DataFileInfo FileInfoOf(const std::string& path, const DataFileLayout& layout) {
    const HeaderValues& values = layout.values;
    DataFileInfo info;
    info.fileName = TextFromPath(PathFromText(path).filename());
    info.aircraftId = values.aircraftId;
    info.monitorModel = values.monitorModel;
    info.monitorVersion = values.monitorVersion;
    info.twinEngine = values.useSecondChannelTable != 0;
    info.downloadMonth = values.downloadMonth;
    info.downloadDay = values.downloadDay;
    info.downloadYear = values.downloadYear;
    info.downloadHour = values.downloadHour;
    info.downloadMinute = values.downloadMinute;
    std::copy(values.alarmLimits.begin(), values.alarmLimits.end(), info.alarmLimits.begin());
    info.fuelUnit = FuelUnitName(values.fuelUnitCode);
    info.flightsListed = values.flightCount;
    info.badHeaderLines = layout.badHeaderLines;
    info.headerIncomplete = !layout.headerComplete;
    info.shorterThanDirectory = layout.headerComplete && layout.dataFileIncomplete;
    return info;
}

// Takes every sample line the decoder writes into the flight's samples, in the report's
// columns (the flight's columns in use but TIME).
class SampleTaker final : public FlightObserver {
  public:
    SampleTaker(const FlightColumns& columns, bool twinEngine, bool fuelInTenths,
                FlightSamples& flight)
        : flight_(flight) {
        for (std::size_t c = 1; c < kCsvColumns; ++c) {
            const CsvColumn& column = columns.columnTable[c];
            if (column.inUse == 0 || !IsSampleColumn(column.kind)) continue;
            const std::string& quoted = column.heading;
            const std::string heading =
                quoted.size() >= 2 ? quoted.substr(1, quoted.size() - 2) : quoted;
            flight_.columns.push_back(
                DescribeColumn(heading, column.kind, twinEngine, fuelInTenths));
            source_.push_back(c);
        }
    }

    void OnBadRecord() override { ++flight_.damage.badRecords; }

    // Straight into the flight's rows, through local pointers: stores through members would
    // have the compiler reload every one of them for each column of each sample.
    void OnSample(const Sample& sample) override {
        const std::size_t n = source_.size();
        const std::size_t at = flight_.values.size();
        if (at + n > flight_.values.capacity()) Grow(at + n);
        flight_.values.resize(at + n);
        flight_.notAvailable.resize(at + n);
        std::int32_t* raw = flight_.values.data() + at;
        std::uint8_t* na = flight_.notAvailable.data() + at;
        const CsvColumn* table = sample.columns.columnTable.data();
        const std::size_t* source = source_.data();
        for (std::size_t i = 0; i < n; ++i) {
            const CsvColumn& column = table[source[i]];
            raw[i] = column.value;
            na[i] = column.notAvailable != 0 ? 1 : 0;
        }
    }

  private:
    // By a quarter rather than the library's doubling: the room is kept for the next flights,
    // two rooms for each thread, and half of each empty added a fifth to the report's memory.
    void Grow(std::size_t needed) {
        const std::size_t room = needed + flight_.values.size() / 4;
        flight_.values.reserve(room);
        flight_.notAvailable.reserve(room);
    }

    FlightSamples& flight_;
    std::vector<std::size_t> source_;
};

void TakeFlightStart(const FlightHeader& header, FlightSamples& flight) {
    flight.number = header.flightNumber;
    flight.month = header.flightMonth;
    flight.day = header.flightDay;
    flight.year = header.flightYear;
    flight.start = {header.flightHour, header.flightMinute, header.flightSecond};
    flight.engineUnit = *header.EngTempUnit();
    flight.oatUnit = *header.OatTempUnit();
}

// Enough to tell two downloads of one flight from two flights. Four independent lanes of
// eight bytes each, so that hashing keeps up with decoding (a byte at a time took as long as
// the decoding itself); the length is compared beside it.
std::uint64_t HashOf(std::span<const std::uint8_t> bytes) {
    constexpr std::uint64_t kPrime = 0x100000001b3ULL;
    std::array<std::uint64_t, 4> lanes = {0xcbf29ce484222325ULL, 0x84222325cbf29ce4ULL,
                                          0x9e3779b97f4a7c15ULL, 0xc2b2ae3d27d4eb4fULL};
    std::size_t at = 0;
    for (; at + 32 <= bytes.size(); at += 32) {
        for (std::size_t l = 0; l < lanes.size(); ++l) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes.data() + at + 8 * l, sizeof word);
            lanes[l] = (lanes[l] ^ word) * kPrime;
            lanes[l] ^= lanes[l] >> 29;
        }
    }
    std::uint64_t hash = lanes[0] ^ (lanes[1] * 3) ^ (lanes[2] * 5) ^ (lanes[3] * 7);
    for (; at < bytes.size(); ++at) hash = (hash ^ bytes[at]) * kPrime;
    return hash;
}

void DecodeFlight(const HeaderValues& values, const FlightBlock& block, std::size_t index,
                  FlightSamples& flight) {
    flight.Reset();
    flight.index = static_cast<int>(index);
    flight.byteCount = block.loaded.size();
    flight.bytesHash = HashOf(block.loaded);
    flight.damage.bytesMissing =
        block.loaded.size() < std::min<std::uint32_t>(block.flightLength, kFlightBytesHeld);
    FlightDecoder decoder(block.loaded, block.flightLength);
    if (!decoder.ReadHeader()) {
        flight.damage.endedInsideHeader = true;
        return;
    }
    if (decoder.Header().xorChecksum != 0) {
        flight.damage.badHeader = true;
        flight.damage.headerResidue = decoder.Header().xorChecksum;
        return;
    }
    TakeFlightStart(decoder.Header(), flight);
    decoder.SelectColumns(values.Table(), values.fuelFlowFormat);
    SampleTaker taker(decoder.Columns(), values.useSecondChannelTable != 0,
                      values.fuelFlowFormat == 0, flight);
    switch (decoder.DecodeRecords(nullptr, taker)) {
        case FlightEnd::Ended:
            break;
        case FlightEnd::LineLimit:
            flight.damage.lineLimit = true;
            break;
        case FlightEnd::CutShort:
            flight.damage.endedInsideRecord = true;
            break;
        case FlightEnd::Overrun:
            flight.damage.overrun = true;
            break;
    }
}

// A data file while its flights are decoded: its header's values, where its flights are, and
// the reader the header was read with, for the slots that could not open one.
struct OpenFile {
    std::size_t number = 0;  // its place among the files decoded
    std::string path;
    DataFileSink* sink = nullptr;
    DataFileLayout layout;
    std::vector<FlightPlace> places;
    DataFileInfo info;
    std::unique_ptr<DataFileReader> reader;
    std::mutex mutex;
};

// What a thread reads its flights' bytes with: each reads through a reader of its own, so the
// reading is side by side too; where the process has no file handle left for one, it reads
// through the reader of the whole file, one thread at a time. The bytes are only needed while
// the flight is decoded.
struct Reading {
    std::unique_ptr<DataFileReader> reader;
    std::size_t readerFile = 0;  // the number of the file its reader (or lack of one) is for
    bool sharesReader = false;
    std::vector<std::uint8_t> bytes;
};

void ReadFlightBytes(OpenFile& file, const FlightPlace& place, Reading& reading) {
    if (reading.readerFile != file.number) {
        reading.reader.reset();  // another file's
        reading.sharesReader = false;
        reading.readerFile = file.number;
    }
    if (!reading.reader && !reading.sharesReader) {
        try {
            reading.reader = std::make_unique<DataFileReader>(file.path);
        } catch (const DataFileUnreadable&) {
            reading.sharesReader = true;
        }
    }
    if (reading.reader) {
        reading.reader->ReadAt(place.start, place.present, reading.bytes);
        return;
    }
    const std::lock_guard<std::mutex> hold(file.mutex);
    file.reader->ReadAt(place.start, place.present, reading.bytes);
}

// Reads, decodes and prepares one flight into its room (its samples), for the slot slotIndex.
void PrepareInRoom(OpenFile& file, std::size_t index, Reading& reading, FlightSamples& room,
                   std::size_t slotIndex) {
    const FlightPlace& place = file.places[index];
    ReadFlightBytes(file, place, reading);
    DecodeFlight(file.layout.values, FlightBlock{place.flightLength, reading.bytes}, index, room);
    file.sink->PrepareFlight(room, slotIndex);
}

struct ReadersClosed {
    std::vector<Reading>& readings;
    ~ReadersClosed() {
        for (Reading& reading : readings) reading.reader.reset();
    }
};

// Waits for every slot on every way out of the decoding, so that no work outlives what it uses.
struct SlotsAwaited {
    SlotWorkers& workers;
    explicit SlotsAwaited(SlotWorkers& w) : workers(w) {}
    ~SlotsAwaited() {
        for (std::size_t j = 0; j < workers.Slots(); ++j) {
            try {
                workers.Wait(j);
            } catch (...) {
                // already on the way out with the failure that stopped the decoding
            }
        }
    }
    SlotsAwaited(const SlotsAwaited&) = delete;
    SlotsAwaited& operator=(const SlotsAwaited&) = delete;
};

std::unique_ptr<OpenFile> OpenDataFile(std::size_t number, const std::string& path,
                                       DataFileSink& sink) {
    auto file = std::make_unique<OpenFile>();
    file->number = number;
    file->path = path;
    file->sink = &sink;
    file->reader = std::make_unique<DataFileReader>(path);
    std::string badLetters;
    file->layout = ReadHeader(*file->reader, badLetters, file->places);
    file->info = FileInfoOf(path, file->layout);
    file->info.badHeaderLetters = badLetters;
    sink.SeeHeader(file->info);
    return file;
}

}  // namespace

namespace {

// More flights held than are decoded at once, so that the threads go on with the next ones
// while the oldest, which is taken first, is still being decoded.
std::size_t SlotsFor(unsigned workers) {
    const std::size_t n = std::max(1U, workers);
    return n == 1 ? 1 : n + (n + 1) / 2;
}

// Each thread's own rooms: thread t's are t, t + threads, ...
constexpr std::size_t kRoomsPerThread = 2;

std::size_t RoomsFor(unsigned workers) {
    return std::max<std::size_t>(SlotsFor(workers), kRoomsPerThread * std::max(1U, workers));
}

}  // namespace

struct DataFileDecoder::Slots {
    Slots(unsigned count, ThreadStarter* threads)
        : readings(std::max(1U, count)),
          rooms(RoomsFor(count)),
          workers(SlotsFor(count), std::max(1U, count),
                  threads != nullptr ? *threads : systemThreads) {}
    std::vector<Reading> readings;  // one per thread
    // The rooms flights are decoded in (their samples), lent to a slot from the start of the
    // flight's decoding until it is taken. Each thread has rooms of its own, which it decodes
    // in whenever one is free, so that the samples it writes are still in its processor's
    // cache from a flight before: writing into a room another processor wrote last made the
    // decoding a fifth slower. A thread whose own rooms all wait to be taken borrows another's.
    std::vector<FlightSamples> rooms;
    SystemThreadStarter systemThreads;
    // Last, so that its threads are joined before the rooms they fill go.
    SlotWorkers workers;
};

DataFileDecoder::DataFileDecoder(unsigned workers, ThreadStarter* threads)
    : slots_(std::make_unique<Slots>(workers, threads)) {}

DataFileDecoder::~DataFileDecoder() = default;

std::size_t DataFileDecoder::SlotCount() const {
    return slots_->workers.Slots();
}

DataFileInfo DataFileDecoder::Decode(const std::string& path, DataFileSink& sink) {
    try {
        return DecodeFiles({path}, [&sink](std::size_t) -> DataFileSink& { return sink; }).front();
    } catch (const DataFileUnreadableAt& e) {
        throw DataFileUnreadable(e.what());
    }
}

namespace {

// The files' flights in order, through the slots: flight k goes to slot k % n; before it is
// given to the threads there, flight k - n is taken from it, so the flights are taken in order
// while the next ones (of the same file or the next) are being prepared. Its thread decodes it
// in a room, which is free again once the flight is taken. A file's header goes to
// its sink once every flight of the files before it is taken; its reader goes once its last flight
// is.
class FilesRun {
  public:
    FilesRun(std::vector<Reading>& readings, std::vector<FlightSamples>& rooms,
             SlotWorkers& workers, std::size_t files)
        : readings_(readings),
          rooms_(rooms),
          workers_(workers),
          failures_(workers.Slots()),
          inSlot_(workers.Slots()),
          roomFree_(rooms.size(), true),
          infos_(files) {}

    void Start(std::unique_ptr<OpenFile> file) {
        open_.push_back(std::move(file));
        OpenFile& f = *open_.back();
        pending_.push_back(0);
        // A header is given once the next file's first flights are with the threads (or
        // before its own first flight is taken), so that they decode those while the sink
        // takes it: the page's text before a file's charts can take as long as decoding them.
        const bool beforeTaken = AllTaken();
        for (std::size_t i = 0; i < f.places.size(); ++i) {
            if (f.places[i].flightLength == 0) continue;
            // Not a byte of this flight or the ones after it is in the file.
            if (f.places[i].present == 0) break;
            if (!f.sink->Wanted(i)) continue;
            Dispatch(f, i);
        }
        dispatched_ = f.number + 1;
        if (beforeTaken) GiveHeaders(f.number);
    }

    // Every flight taken, and every header given, up to the file `end` (not included).
    void TakeAll(std::size_t end) {
        for (std::size_t n = 0; n < inSlot_.size(); ++n) TakeFrom((k_ + n) % inSlot_.size());
        GiveHeaders(end);
    }
    std::vector<DataFileInfo> Infos() { return std::move(infos_); }

  private:
    static constexpr std::size_t kNoRoom = static_cast<std::size_t>(-1);
    struct Place {
        OpenFile* file = nullptr;
        std::size_t index = 0;
        std::size_t room = kNoRoom;  // set by the thread that decodes it
    };

    void Dispatch(OpenFile& file, std::size_t index) {
        const std::size_t j = k_++ % inSlot_.size();
        TakeFrom(j);
        inSlot_[j] = {&file, index, kNoRoom};
        ++pending_[file.number - first_];
        workers_.Run(j, [this, j](std::size_t thread) {
            try {
                inSlot_[j].room = LendRoom(thread);
                PrepareInRoom(*inSlot_[j].file, inSlot_[j].index, readings_.at(thread),
                              rooms_[inSlot_[j].room], j);
            } catch (...) {
                failures_[j] = std::current_exception();
            }
        });
    }

    // One of the thread's own rooms if one is free, else another free one: there are more rooms
    // than slots, so one is always free for a flight starting.
    std::size_t LendRoom(std::size_t thread) {
        const std::lock_guard<std::mutex> hold(roomsMutex_);
        const std::size_t threads = roomFree_.size() / kRoomsPerThread;
        std::size_t room = kNoRoom;
        for (std::size_t r = thread; room == kNoRoom && r < roomFree_.size(); r += threads) {
            if (roomFree_[r]) room = r;
        }
        for (std::size_t r = roomFree_.size(); room == kNoRoom && r-- > 0;) {
            if (roomFree_[r]) room = r;
        }
        if (room == kNoRoom) throw std::logic_error("no free room for a flight");
        roomFree_[room] = false;
        return room;
    }
    void FreeRoom(std::size_t room) {
        if (room == kNoRoom) return;
        const std::lock_guard<std::mutex> hold(roomsMutex_);
        roomFree_[room] = true;
    }

    void TakeFrom(std::size_t j) {
        if (inSlot_[j].file == nullptr) return;
        // The slot holds the oldest flight not taken, so every flight of the files before its
        // own is: their headers, and its own, are given while the threads still decode it and
        // the ones after it, rather than once it is done (the page's text before the first
        // file's charts took as long as decoding a flight, with the threads left idle).
        GiveHeaders(inSlot_[j].file->number + 1);
        workers_.Wait(j);
        const Place place = std::exchange(inSlot_[j], Place{});
        FreeRoomAfter freed{*this, place.room};
        if (failures_[j]) {
            try {
                std::rethrow_exception(std::exchange(failures_[j], nullptr));
            } catch (const DataFileUnreadable& e) {
                throw DataFileUnreadableAt(place.file->number, e.what());
            }
        }
        place.file->sink->TakeFlight(rooms_[place.room], j);
        --pending_[place.file->number - first_];
        Close();
    }

    // Headers are given in the files' order, each before its file's first flight is taken.
    void GiveHeaders(std::size_t end) {
        for (; given_ < end && given_ < first_ + open_.size(); ++given_) {
            const OpenFile& f = *open_[given_ - first_];
            f.sink->TakeHeader(f.info);
        }
        Close();
    }

    // The files whose flights are all taken go, with their readers, oldest first.
    void Close() {
        while (!open_.empty() && first_ < given_ && first_ < dispatched_ && pending_.front() == 0) {
            infos_[first_] = std::move(open_.front()->info);
            open_.erase(open_.begin());
            pending_.erase(pending_.begin());
            ++first_;
        }
    }

    bool AllTaken() const {
        return std::all_of(inSlot_.begin(), inSlot_.end(),
                           [](const Place& p) { return p.file == nullptr; });
    }

    // A flight's room is free once it is taken, or has failed.
    struct FreeRoomAfter {
        FilesRun& run;
        std::size_t room;
        ~FreeRoomAfter() { run.FreeRoom(room); }
    };

    std::vector<Reading>& readings_;
    std::vector<FlightSamples>& rooms_;
    SlotWorkers& workers_;
    std::vector<std::exception_ptr> failures_;
    std::vector<Place> inSlot_;
    std::mutex roomsMutex_;
    std::vector<bool> roomFree_;
    std::vector<DataFileInfo> infos_;
    std::vector<std::unique_ptr<OpenFile>> open_;  // from the file numbered first_ on
    std::vector<std::size_t> pending_;             // of each open file: its flights not taken
    std::size_t first_ = 0, given_ = 0, dispatched_ = 0, k_ = 0;
};

}  // namespace

std::vector<DataFileInfo> DataFileDecoder::DecodeFiles(
    const std::vector<std::string>& paths,
    const std::function<DataFileSink&(std::size_t)>& sinkOf) {
    std::vector<Reading>& readings = slots_->readings;
    for (Reading& reading : readings) {
        reading.reader.reset();  // the last run's
        reading.readerFile = 0;
        reading.sharesReader = false;
    }
    SlotWorkers& workers = slots_->workers;
    FilesRun run(readings, slots_->rooms, workers, paths.size());
    // A thread may hold a reader of a file long done with (it had no flight of the files
    // after): no file stays open past the decoding, on any way out, so that it can be removed.
    const ReadersClosed closed{readings};
    {
        // After everything the work uses, so that it is done before any of that goes.
        const SlotsAwaited awaited(workers);
        for (std::size_t f = 0; f < paths.size(); ++f) {
            std::unique_ptr<OpenFile> file;
            try {
                file = OpenDataFile(f, paths[f], sinkOf(f));
            } catch (const DataFileUnreadable& e) {
                // The files before it come first, as they would one at a time.
                run.TakeAll(f);
                throw DataFileUnreadableAt(f, e.what());
            }
            run.Start(std::move(file));
        }
        run.TakeAll(paths.size());
    }
    return run.Infos();
}

DataFileInfo DecodeDataFile(const std::string& path, DataFileSink& sink,
                            const DecodeOptions& options) {
    DataFileDecoder decoder(options.workers);
    return decoder.Decode(path, sink);
}

}  // namespace tarvex::report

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
        raw_.resize(source_.size());
        na_.resize(source_.size());
    }

    void OnBadRecord() override { ++flight_.damage.badRecords; }

    void OnSample(const Sample& sample) override {
        for (std::size_t i = 0; i < source_.size(); ++i) {
            const CsvColumn& column = sample.columns.columnTable[source_[i]];
            raw_[i] = column.value;
            na_[i] = column.notAvailable != 0 ? 1 : 0;
        }
        flight_.AddSample(raw_.data(), na_.data());
    }

  private:
    FlightSamples& flight_;
    std::vector<std::size_t> source_;
    std::vector<std::int32_t> raw_;
    std::vector<std::uint8_t> na_;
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

// A slot of the decoding: one flight's bytes and its samples.
// Each reads its flight's bytes itself, through a reader of its own, so the reading is side by
// side too; where the process has no file handle left for one, it reads through the reader of
// the whole file, one slot at a time.
struct Slot {
    std::unique_ptr<DataFileReader> reader;
    bool sharesReader = false;
    std::vector<std::uint8_t> bytes;
    FlightSamples flight;
};

// The reader the header was read with, for the slots that could not open one.
struct SharedReader {
    DataFileReader& file;
    std::mutex mutex;
};

void ReadIntoSlot(const std::string& path, const FlightPlace& place, Slot& slot,
                  SharedReader& shared) {
    if (!slot.reader && !slot.sharesReader) {
        try {
            slot.reader = std::make_unique<DataFileReader>(path);
        } catch (const DataFileUnreadable&) {
            slot.sharesReader = true;
        }
    }
    if (slot.reader) {
        slot.reader->ReadAt(place.start, place.present, slot.bytes);
        return;
    }
    const std::lock_guard<std::mutex> hold(shared.mutex);
    shared.file.ReadAt(place.start, place.present, slot.bytes);
}

// Reads, decodes and prepares one flight in its slot.
void PrepareInSlot(const std::string& path, const DataFileLayout& layout, const FlightPlace& place,
                   std::size_t index, Slot& slot, std::size_t slotIndex, DataFileSink& sink,
                   SharedReader& shared) {
    ReadIntoSlot(path, place, slot, shared);
    DecodeFlight(layout.values, FlightBlock{place.flightLength, slot.bytes}, index, slot.flight);
    sink.PrepareFlight(slot.flight, slotIndex);
}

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

}  // namespace

struct DataFileDecoder::Slots {
    Slots(unsigned count, ThreadStarter* threads)
        : slots(std::max(1U, count)),
          workers(slots.size(), threads != nullptr ? *threads : systemThreads) {}
    std::vector<Slot> slots;
    SystemThreadStarter systemThreads;
    // Last, so that its threads are joined before the slots they fill go.
    SlotWorkers workers;
};

DataFileDecoder::DataFileDecoder(unsigned workers, ThreadStarter* threads)
    : slots_(std::make_unique<Slots>(workers, threads)) {}

DataFileDecoder::~DataFileDecoder() = default;

DataFileInfo DataFileDecoder::Decode(const std::string& path, DataFileSink& sink) {
    DataFileReader file(path);
    std::string badLetters;
    std::vector<FlightPlace> places;
    const DataFileLayout layout = ReadHeader(file, badLetters, places);
    DataFileInfo info = FileInfoOf(path, layout);
    info.badHeaderLetters = badLetters;
    sink.TakeHeader(info);
    SharedReader shared{file, {}};
    std::vector<Slot>& slots = slots_->slots;
    for (Slot& slot : slots) {
        slot.reader.reset();  // the last file's
        slot.sharesReader = false;
    }
    // Flight k goes to slot k % n; before it starts there, flight k - n is taken from it, so
    // the flights are taken in order while the next ones are being prepared. A slot whose
    // thread the system refuses is prepared on this thread, at once.
    std::vector<std::exception_ptr> failures(slots.size());
    std::vector<std::size_t> inSlot(slots.size());
    std::vector<char> filled(slots.size(), 0);
    auto prepare = [&](std::size_t j) {
        try {
            PrepareInSlot(path, layout, places[inSlot[j]], inSlot[j], slots[j], j, sink, shared);
        } catch (...) {
            failures[j] = std::current_exception();
        }
    };
    // After everything the work uses, so that it is done before any of that goes.
    SlotWorkers& workers = slots_->workers;
    const SlotsAwaited awaited(workers);
    auto takeFrom = [&](std::size_t j) {
        if (filled[j] == 0) return;
        workers.Wait(j);
        filled[j] = 0;
        if (failures[j]) std::rethrow_exception(std::exchange(failures[j], nullptr));
        sink.TakeFlight(slots[j].flight, j);
    };
    std::size_t k = 0;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (places[i].flightLength == 0) continue;
        // Not a byte of this flight or the ones after it is in the file.
        if (places[i].present == 0) break;
        if (!sink.Wanted(i)) continue;
        const std::size_t j = k++ % slots.size();
        takeFrom(j);
        inSlot[j] = i;
        filled[j] = 1;
        workers.Run(j, [&prepare, j] { prepare(j); });
    }
    for (std::size_t n = 0; n < slots.size(); ++n) takeFrom((k + n) % slots.size());
    for (Slot& slot : slots) slot.reader.reset();
    return info;
}

DataFileInfo DecodeDataFile(const std::string& path, DataFileSink& sink,
                            const DecodeOptions& options) {
    DataFileDecoder decoder(options.workers);
    return decoder.Decode(path, sink);
}

}  // namespace tarvex::report

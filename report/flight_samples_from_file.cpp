#include "report/flight_samples_from_file.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "decoding/tarvex_decoding.h"
#include "platform/utf8_path.h"
#include "report/column_kinds.h"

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
        in_.open(file, std::ios::binary);
        if (!in_) throw DataFileUnreadable("cannot be opened");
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

// The header lines, read in growing pieces until the first flight's start lies within them
// (or the file ends); the flights placed by the directory, as the whole file would place them.
DataFileLayout ReadHeader(DataFileReader& file, std::vector<std::uint8_t>& header,
                          std::vector<FlightPlace>& places) {
    DataFileLayout layout;
    std::uint64_t firstFlight = 0;
    for (std::size_t piece = std::size_t{1} << 16;; piece *= 2) {
        file.ReadAt(0, piece, header);
        layout = ReadDataFileLayout(header);
        const bool whole = header.size() == file.Size();
        if (!layout.headerComplete) {
            if (whole) return layout;
            continue;
        }
        firstFlight =
            layout.flights.empty()
                ? header.size()
                : static_cast<std::uint64_t>(layout.flights.front().loaded.data() - header.data());
        if (whole || firstFlight < header.size()) break;
    }
    layout.dataFileIncomplete = false;
    std::uint64_t at = firstFlight;
    for (const FlightBlock& block : layout.flights) {
        const std::uint64_t held = std::min<std::uint64_t>(block.flightLength, kFlightBytesHeld);
        const std::uint64_t present = at < file.Size() ? std::min(held, file.Size() - at) : 0;
        if (at + block.flightLength > file.Size()) layout.dataFileIncomplete = true;
        places.push_back({block.flightLength, at, static_cast<std::size_t>(present)});
        at += block.flightLength;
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

// FNV-1a: enough to tell two downloads of one flight from two flights.
std::uint64_t HashOf(std::span<const std::uint8_t> bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (std::uint8_t b : bytes) hash = (hash ^ b) * 0x100000001b3ULL;
    return hash;
}

// The record letters of the header lines whose check failed, up to the "L" line.
std::string BadHeaderLetters(std::span<const std::uint8_t> file) {
    std::string letters;
    const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t end = text.find('\n', pos);
        const std::string_view lineText = text.substr(
            pos, end == std::string_view::npos ? std::string_view::npos : end + 1 - pos);
        const HeaderLine line = CheckHeaderLine(lineText);
        if (line.xorChecksum != 0) letters += line.recordLetter.empty() ? "?" : line.recordLetter;
        if (line.recordLetter == "L" || end == std::string_view::npos) break;
        pos = end + 1;
    }
    return letters;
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
// side too.
struct Slot {
    std::unique_ptr<DataFileReader> reader;
    std::vector<std::uint8_t> bytes;
    FlightSamples flight;
};

// Reads, decodes and prepares one flight in its slot.
void PrepareInSlot(const std::string& path, const DataFileLayout& layout, const FlightPlace& place,
                   std::size_t index, Slot& slot, std::size_t slotIndex, DataFileSink& sink) {
    if (!slot.reader) slot.reader = std::make_unique<DataFileReader>(path);
    slot.reader->ReadAt(place.start, place.present, slot.bytes);
    DecodeFlight(layout.values, FlightBlock{place.flightLength, slot.bytes}, index, slot.flight);
    sink.PrepareFlight(slot.flight, slotIndex);
}

}  // namespace

struct DataFileDecoder::Slots {
    std::vector<Slot> slots;
};

DataFileDecoder::DataFileDecoder(unsigned workers) : slots_(std::make_unique<Slots>()) {
    slots_->slots.resize(std::max(1U, workers));
}

DataFileDecoder::~DataFileDecoder() = default;

DataFileInfo DataFileDecoder::Decode(const std::string& path, DataFileSink& sink) {
    DataFileReader file(path);
    std::vector<std::uint8_t> header;
    std::vector<FlightPlace> places;
    const DataFileLayout layout = ReadHeader(file, header, places);
    if (!LooksLikeDataFile(header)) throw DataFileUnreadable("not a data file");
    DataFileInfo info = FileInfoOf(path, layout);
    if (info.badHeaderLines > 0) info.badHeaderLetters = BadHeaderLetters(header);
    header = {};
    sink.TakeHeader(info);
    std::vector<Slot>& slots = slots_->slots;
    for (Slot& slot : slots) slot.reader.reset();  // the last file's
    // Flight k goes to slot k % n; before it starts there, flight k - n is taken from it, so
    // the flights are taken in order while the next ones are being prepared.
    std::vector<std::exception_ptr> failures(slots.size());
    std::vector<std::size_t> inSlot(slots.size());
    std::vector<std::jthread> running(slots.size());  // joined on every way out
    auto takeFrom = [&](std::size_t j) {
        if (!running[j].joinable()) return;
        running[j].join();
        if (failures[j]) std::rethrow_exception(failures[j]);
        sink.TakeFlight(slots[j].flight, j);
    };
    std::size_t k = 0;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (places[i].flightLength == 0) continue;
        // Not a byte of this flight or the ones after it is in the file.
        if (places[i].present == 0) break;
        const std::size_t j = k++ % slots.size();
        takeFrom(j);
        inSlot[j] = i;
        running[j] = std::jthread([&, j] {
            try {
                PrepareInSlot(path, layout, places[inSlot[j]], inSlot[j], slots[j], j, sink);
            } catch (...) {
                failures[j] = std::current_exception();
            }
        });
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

// Decoding a data file into the report's model: the one place that knows the decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/thread_start.h"
#include "report/flight_samples.h"

namespace tarvex::report {

struct DataFileUnreadable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Which of several files could not be read, and why.
struct DataFileUnreadableAt : DataFileUnreadable {
    DataFileUnreadableAt(std::size_t f, const std::string& why)
        : DataFileUnreadable(why), file(f) {}
    std::size_t file;
};

// Receives a data file as it is decoded: its header first, then each listed flight. Up to
// `workers` flights are decoded side by side, each held in one of the decoder's slots
// (0 .. SlotCount() - 1), more of them than workers, until it is taken: PrepareFlight
// runs on the decoding threads, for several flights at once and beside TakeFlight, which is
// called for each flight in the file's order on the calling thread once its PrepareFlight is
// done. PrepareFlight may only read what TakeFlight does not change.
class DataFileSink {
  public:
    virtual ~DataFileSink() = default;
    // On the calling thread as soon as the header is read, before any of its flights is
    // prepared: with several files (DecodeFiles) that may be before the last flights of the
    // file before are taken, and before its TakeHeader.
    virtual void SeeHeader(const DataFileInfo& /*info*/) {}
    virtual void TakeHeader(const DataFileInfo& info) = 0;
    // Whether the listed flight `index` (from 0) is decoded at all: the others are not read.
    virtual bool Wanted(std::size_t /*index*/) const { return true; }
    // The work on a flight that needs no other flight.
    virtual void PrepareFlight(const FlightSamples& /*flight*/, std::size_t /*slot*/) {}
    // The flight's samples are the slot's: they are reused for a later flight.
    virtual void TakeFlight(FlightSamples& flight, std::size_t slot) = 0;
};

struct DecodeOptions {
    unsigned workers = 1;
};

// Decodes data files one after the other into sinks, `workers` flights side by side, each in
// a slot whose room (the flight's bytes and samples) is kept from file to file, so that many
// files take no more memory than one. There are `workers` threads for the decoder's life, from
// `threads` (null: the system's), each taking the next flight when it is free; when none can
// be started the flights are decoded on the calling thread.
class DataFileDecoder {
  public:
    explicit DataFileDecoder(unsigned workers = 1, ThreadStarter* threads = nullptr);
    ~DataFileDecoder();
    DataFileDecoder(const DataFileDecoder&) = delete;
    DataFileDecoder& operator=(const DataFileDecoder&) = delete;
    // The slots a sink is given flights in: what it prepares for each is kept by slot.
    std::size_t SlotCount() const;
    // As DecodeDataFile.
    DataFileInfo Decode(const std::string& path, DataFileSink& sink);
    // The files one after the other into their sinks (sinkOf(i) for file i), each as Decode
    // does, but the slots go on to the next file's flights while the last ones of a file are
    // still being prepared, so that no slot waits at the end of each file. Each sink gets its
    // header (TakeHeader) after every flight of the files before it is taken. Returns the
    // files' values; throws DataFileUnreadableAt naming the first file that cannot be read.
    std::vector<DataFileInfo> DecodeFiles(const std::vector<std::string>& paths,
                                          const std::function<DataFileSink&(std::size_t)>& sinkOf);

  private:
    struct Slots;
    std::unique_ptr<Slots> slots_;
};

// Reads the data file at path into sink, holding `workers` flights' bytes and samples at a time
// (never the whole file). Returns
// the header's values with what was found about the whole file (shorter than its directory).
// Throws DataFileUnreadable when the file cannot be read.
DataFileInfo DecodeDataFile(const std::string& path, DataFileSink& sink,
                            const DecodeOptions& options = {});

}  // namespace tarvex::report

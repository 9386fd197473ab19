/*
 * Prepares and runs the conversion of one small data file before its turn, and takes it back if
 * the result cannot be used. ReserveFileAhead reads the file through a QuietReader, NamedFlights
 * picks the flights that need a name, and the book reserves one for each. ConvertFileAhead then
 * makes an ordinary run, but over an AheadFiles layer and a console that stores rows, so it needs
 * the reserved list and not the book. When its result is not usable, DropFileAhead must follow
 * with the same list, since it deletes the files and frees the names.
 */
#include "conversion/files_ahead.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "common/error_handler.h"
#include "common/title.h"
#include "conversion/decompress_environment.h"
#include "decoding/data_file.h"
#include "decoding/flight_decoder.h"
#include "platform/console_stream.h"
#include "platform/failure_codes.h"

namespace tarvex {

namespace {

// The data file as the naming reads it: a small file is read whole at once (the header
// lines, the directory and each flight's header are a few system calls otherwise, on the thread
// every file waits for), a larger one's first part. Any failure makes the reading unusable.
class QuietReader {
  public:
    explicit QuietReader(FileSystem& files) : files_(files) {}

    bool Failed() const { return failed_; }

    // The first call fills held_; later ones are copied from it where they can be. Fewer than
    // kHeldBytes held means the file ended there, so a read past the end is cut short instead of
    // asking the disk: with 5000 bytes held, 66 wanted at 4990 give 10, and at 5000 give 0. In a
    // larger file, a range not wholly held is read directly.
    std::size_t Read(std::uint64_t offset, std::uint8_t* into, std::size_t count) {
        if (!held_) Hold();
        const bool whole = held_->size() < kHeldBytes;
        if (offset + count <= held_->size() || (whole && !failed_)) {
            if (offset >= held_->size()) return 0;
            const std::size_t got = std::min<std::size_t>(count, held_->size() - offset);
            std::copy_n(held_->begin() + static_cast<std::ptrdiff_t>(offset), got, into);
            return got;
        }
        return ReadAt(offset, into, count);
    }

  private:
    static constexpr std::size_t kHeldBytes = kAheadFromBytes + std::size_t{8} * 1024;

    // The buffer is shrunk to what arrived, as its size is how Read tells a whole file from a
    // first part. After a failure it is empty but still set, so it is not filled again.
    void Hold() {
        held_.emplace(kHeldBytes);
        held_->resize(ReadAt(0, held_->data(), held_->size()));
    }
    // A failure looks like the end of the file to the caller, so Failed() has to be asked before a
    // short count is believed. Once set, failed_ stays set.
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* into, std::size_t count) {
        std::size_t got = 0;
        if (files_.ReadAt(Channel::Data, offset, into, count, got) != failure::kNone) {
            failed_ = true;
            return 0;
        }
        return got;
    }

    FileSystem& files_;
    std::optional<std::vector<std::uint8_t>> held_;
    bool failed_ = false;
};

// Adds the lengths given in the layout, not bytes found in the file.
std::uint64_t FlightBytes(const std::vector<FlightBlock>& flights) {
    std::uint64_t bytes = 0;
    for (const FlightBlock& flight : flights) bytes += flight.flightLength;
    return bytes;
}

// The flight numbers that get a file, as the run's turns decide it: a flight with bytes whose
// header is whole and passes its check.
std::optional<std::vector<std::uint16_t>> NamedFlights(QuietReader& reader,
                                                       std::uint64_t belowBytes) {
    std::vector<std::uint8_t> first(kDataFileProbeBytes);
    first.resize(reader.Read(0, first.data(), first.size()));
    if (reader.Failed() || !LooksLikeDataFile(first)) return std::nullopt;
    std::uint64_t offset = 0;
    // The layout is read front to back while the reader works by position, so offset carries the
    // place from one call to the next.
    const DataFileLayout layout = ReadDataFileLayout([&](std::span<std::uint8_t> into) {
        const std::size_t got = reader.Read(offset, into.data(), into.size());
        offset += got;
        return got;
    });
    // The limit itself is already too much: with belowBytes at 1000, flights of 400 and 600 bytes
    // are refused, 400 and 599 go on.
    if (reader.Failed() || !layout.headerComplete || FlightBytes(layout.flights) >= belowBytes) {
        return std::nullopt;
    }
    std::vector<std::uint16_t> numbers;
    for (const FlightBlock& flight : layout.flights) {
        if (flight.flightLength == 0) continue;
        std::array<std::uint8_t, kFlightHeaderBytes + 1> bytes{};
        // A flight shorter than the buffer is read only to its own end, so bytes of the next
        // flight are not taken for its header.
        const std::size_t got = reader.Read(
            flight.start, bytes.data(), std::min<std::size_t>(flight.flightLength, bytes.size()));
        if (reader.Failed()) return std::nullopt;
        FlightDecoder decoder(std::span<const std::uint8_t>(bytes.data(), got),
                              flight.flightLength);
        // Such a flight is passed over without giving up the file, as it gets no CSV file and a
        // name reserved for it would stay uncreated. ReadHeader has to succeed before Header() is
        // used.
        if (got == 0 || !decoder.ReadHeader() || decoder.Header().xorChecksum != 0) continue;
        numbers.push_back(decoder.Header().flightNumber);
    }
    return numbers;
}

// The file layer of a run ahead: the probes of its naming are answered from its reserved names
// (taken unless reserved and not yet created), so that the folder is not asked; every other
// call goes to the files, and a failure of any marks the run unusable.
class AheadFiles final : public FileSystem {
  public:
    AheadFiles(FileSystem& files, const std::vector<std::string>& reserved)
        : files_(files), free_(reserved) {}

    bool Failed() const { return failed_; }
    bool AllCreated() const { return free_.empty(); }
    const std::vector<std::string>& Made() const { return made_; }

    Failure OpenForReading(Channel channel, const std::string& name) override {
        return Noted(files_.OpenForReading(channel, name));
    }
    // The answer is not passed to Noted, because kFileNotFound here means a free name and not a
    // fault. With two names reserved, the first reads as taken once it is created, which leaves
    // the second for the next flight.
    Failure ProbeName(const std::string& name) override {
        return std::find(free_.begin(), free_.end(), name) != free_.end() ? failure::kFileNotFound
                                                                          : failure::kNone;
    }
    Failure Read(Channel channel, std::uint8_t* buffer, std::size_t count,
                 std::size_t& got) override {
        return Noted(files_.Read(channel, buffer, count, got));
    }
    Failure ReadAt(Channel channel, std::uint64_t offset, std::uint8_t* buffer, std::size_t count,
                   std::size_t& got) override {
        return Noted(files_.ReadAt(channel, offset, buffer, count, got));
    }
    // Expects a name still in free_, since erase needs an element that was found; ProbeName
    // reports only those as free. A failed creation leaves the name there, so AllCreated() stays
    // false.
    Failure CreateNew(Channel channel, const std::string& name) override {
        const Failure code = Noted(files_.CreateNew(channel, name));
        if (code == failure::kNone) {
            made_.push_back(name);
            free_.erase(std::find(free_.begin(), free_.end(), name));
        }
        return code;
    }
    Failure Write(Channel channel, const std::uint8_t* bytes, std::size_t count) override {
        return Noted(files_.Write(channel, bytes, count));
    }
    Failure WritePosition(Channel channel, std::int64_t& position) override {
        return Noted(files_.WritePosition(channel, position));
    }
    Failure MoveWritePosition(Channel channel, std::int64_t position) override {
        return Noted(files_.MoveWritePosition(channel, position));
    }
    Failure Sync(Channel channel) override { return Noted(files_.Sync(channel)); }
    Failure Close(Channel channel) override { return Noted(files_.Close(channel)); }
    Failure Delete(const std::string& name) override { return Noted(files_.Delete(name)); }
    Failure ReplaceWhole(const std::string& name, const std::string& content) override {
        return Noted(files_.ReplaceWhole(name, content));
    }
    Failure ListDataFiles(std::vector<std::string>& names) override {
        return Noted(files_.ListDataFiles(names));
    }
    Failure ListNames(std::vector<std::string>& names) override {
        return Noted(files_.ListNames(names));
    }
    std::string FolderName() override { return files_.FolderName(); }
    void CloseAll() override { files_.CloseAll(); }

  private:
    // Passes the code on unchanged, so the run reacts to it as usual, while failed_ remembers it
    // to the end.
    Failure Noted(Failure code) {
        if (code != failure::kNone) failed_ = true;
        return code;
    }

    FileSystem& files_;
    std::vector<std::string> free_;  // reserved and not yet created
    // Grows only: a file that the run deletes again is still listed, which is why DropFileAhead
    // accepts one that is not found.
    std::vector<std::string> made_;
    bool failed_ = false;
};

}  // namespace

std::optional<std::vector<std::string>> ReserveFileAhead(FileSystem& files, const std::string& path,
                                                         NameBook& book, std::uint64_t belowBytes) {
    // No total is below 0, so a limit of 0 turns every file away before it is opened.
    if (belowBytes == 0 || !book.Listed(files)) return std::nullopt;
    if (files.OpenForReading(Channel::Data, path) != failure::kNone) return std::nullopt;
    QuietReader reader(files);
    const std::optional<std::vector<std::uint16_t>> numbers = NamedFlights(reader, belowBytes);
    // Closed before the result is looked at, so the channel is released whether or not the file is
    // refused.
    IgnoreFailure(files.Close(Channel::Data), "the file is read again in the run");
    if (!numbers) return std::nullopt;
    std::vector<std::string> names;
    for (const std::uint16_t number : *numbers) {
        const CsvFileChoice choice = ReserveCsvFileName(book, number);
        if (choice.outcome != NameOutcome::Reserved) {
            // All names or none: if the third flight gets no name, the two reserved before it are
            // given back.
            for (const std::string& name : names) book.Forget(name);
            return std::nullopt;
        }
        names.push_back(choice.csvFileName);
    }
    // May be an empty list, which differs from none: the file is still run ahead, it just creates
    // no CSV file.
    return names;
}

FileAhead ConvertFileAhead(FileSystem& files, Clock& clock, const std::string& path,
                           const std::vector<std::string>& reserved, bool showRows) {
    FileAhead ahead;
    AheadFiles layer(files, reserved);
    RunProgress where;
    StreamConsole console([&](std::string_view row) {
        // The row is copied because the view is only lent for the call, and where is copied as it
        // stands at that moment, since the run keeps changing it.
        ahead.rows.push_back({std::string(row), where});
    });
    FailureHandler failures(console, layer, nullptr, kLayoutRows);
    DecompressEnvironment env{console, layer, clock, failures, nullptr, 1};
    env.refuseOtherFiles = true;
    env.waitForKey = false;
    env.showRows = showRows;
    DecompressMemory memory;
    try {
        ahead.result = DeCompressDataFile(env, path, memory, &where);
        // Success of the calls is not enough. If two names were reserved and the run created one,
        // the file no longer matches what was read at reservation, and AllCreated() rejects it.
        // When the run throws, this line is not reached and usable keeps its false.
        ahead.usable = !layer.Failed() && layer.AllCreated() &&
                       ahead.result.flightsWithoutFile.empty() && !ahead.result.dataFileMissing &&
                       !ahead.result.notDataFile;
    } catch (...) {
        // Whatever ended the run (the disk, memory) is met again, and reported, in its turn.
        layer.CloseAll();
    }
    // Filled in after an exception too, so that DropFileAhead knows which files to delete.
    ahead.made = layer.Made();
    return ahead;
}

Failure DropFileAhead(FileSystem& files, const FileAhead& ahead,
                      const std::vector<std::string>& reserved, NameBook& book) {
    Failure first = failure::kNone;
    for (const std::string& name : reserved) {
        // Only files this run created are deleted. A reserved name it did not create may meanwhile
        // belong to a file made by someone else.
        const bool made = std::find(ahead.made.begin(), ahead.made.end(), name) != ahead.made.end();
        const Failure removed = made ? files.Delete(name) : failure::kNone;
        // The run removes a file it cannot finish itself.
        if (removed == failure::kNone || removed == failure::kFileNotFound) {
            // Freed only once no file of this run is left under the name. If the second of three
            // cannot be deleted, the first and third are free again, the second stays taken in the
            // book, and its code is returned.
            book.Forget(name);
        } else if (first == failure::kNone) {
            first = removed;
        }
    }
    return first;
}

}  // namespace tarvex

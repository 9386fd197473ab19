/*
 * Finds the flights in a data file and turns a chosen one into CSV. The layout reader takes header
 * lines up to the "L" line, collecting values and the flight directory, then places the flights
 * one after another behind that line. The in-memory overload runs the block-wise one over its span
 * and afterwards attaches the bytes present for each flight. DecodeFlightToCsv then takes a
 * decoder through header, column choice and output, in that order, and stops early when the flight
 * header is cut short or fails its checksum.
 */
#include "decoding/data_file.h"

#include <algorithm>
#include <string_view>

namespace tarvex {

namespace {

// The bytes up to and including the next line feed, or to the end of the file.
std::string_view NextLine(std::span<const std::uint8_t> file, std::size_t& pos, bool& complete) {
    const auto* begin = reinterpret_cast<const char*>(file.data()) + pos;
    const std::string_view rest(begin, file.size() - pos);
    const std::size_t end = rest.find('\n');
    complete = end != std::string_view::npos;
    const std::string_view line = rest.substr(0, complete ? end + 1 : rest.size());
    // While pos is short of the end, the line holds at least one byte, so a loop over the file
    // always advances.
    pos += line.size();
    return line;
}

// A file's header lines taken a block at a time: one block and the line being taken are held.
class HeaderLineSource {
  public:
    // Only a reference to blocks is kept, so the function must outlive this object.
    explicit HeaderLineSource(const DataFileBlocks& blocks)
        : blocks_(blocks), block_(kDataFileProbeBytes) {}

    // The next line, up to and including its line feed (complete) or to the end of the file;
    // empty at the end of the file.
    const std::string& Next(bool& complete) {
        // The same buffer serves each line, so the reference returned earlier shows the new text
        // after this call.
        line_.clear();
        complete = false;
        while (!complete) {
            // A line may run across blocks: the loop refills and goes on appending until a line
            // feed or the end of the data.
            if (pos_ == size_ && !Fill()) break;
            const auto* first = block_.data() + pos_;
            const auto* last = block_.data() + size_;
            const auto* lineFeed = std::find(first, last, std::uint8_t{'\n'});
            complete = lineFeed != last;
            const auto taken = static_cast<std::size_t>((complete ? lineFeed + 1 : last) - first);
            // Bytes beyond the limit are dropped from the text but still counted in pos_ and
            // consumed_. Otherwise an overlong line would shift the start of every flight.
            const std::size_t room = kMaxHeaderLineLength + 1 - line_.size();
            line_.append(reinterpret_cast<const char*>(first), std::min(taken, room));
            pos_ += taken;
            consumed_ += taken;
        }
        return line_;
    }
    // The bytes of the lines taken so far: where what follows them begins.
    std::uint64_t Consumed() const { return consumed_; }

  private:
    bool Fill() {
        // The reported count is capped at the block size, so pos_ and size_ stay inside the
        // buffer.
        size_ = std::min(blocks_(std::span<std::uint8_t>(block_)), block_.size());
        pos_ = 0;
        return size_ != 0;
    }

    const DataFileBlocks& blocks_;
    std::vector<std::uint8_t> block_;
    std::size_t pos_ = 0;
    std::size_t size_ = 0;
    std::uint64_t consumed_ = 0;
    std::string line_;
};

}  // namespace

bool LooksLikeDataFile(std::span<const std::uint8_t> firstBytes) {
    const std::span<const std::uint8_t> probe =
        firstBytes.first(std::min(firstBytes.size(), kDataFileProbeBytes));
    std::size_t pos = 0;
    while (pos < probe.size()) {
        bool complete = false;
        if (CheckHeaderLine(NextLine(probe, pos, complete)).xorChecksum == 0) return true;
    }
    return false;
}

DataFileLayout ReadDataFileLayout(const DataFileBlocks& blocks, HeaderValues startFrom,
                                  const HeaderLineHook& onLine) {
    DataFileLayout layout;
    layout.values = std::move(startFrom);
    layout.values.StartDataFile();
    HeaderLineSource lines(blocks);
    for (;;) {
        bool complete = false;
        const std::string& text = lines.Next(complete);
        if (text.empty()) break;
        // Must be read before TakeHeaderLine, which may itself fill the last directory place.
        const bool directoryWasFull = layout.values.DirectoryFull();
        const HeaderLine line = TakeHeaderLine(text, layout.values);
        if (line.xorChecksum != 0) ++layout.badHeaderLines;
        // The hook gets references to this turn's line and to the layout's values, so it must copy
        // what it wants to keep.
        if (onLine) onLine({line, layout.values, directoryWasFull});
        // Tested before complete, so an "L" line that ends the file without a line feed still
        // completes the header.
        if (line.recordLetter == "L") {
            layout.headerComplete = true;
            break;
        }
        if (!complete) break;
    }
    if (!layout.headerComplete) {
        layout.dataFileIncomplete = true;
        return layout;
    }
    std::uint64_t start = lines.Consumed();
    for (int i = 0; i < layout.values.flightCount; ++i) {
        const std::uint32_t length = layout.values.dirFlightLength[static_cast<std::size_t>(i)];
        // Each start is the sum of the lengths before it: with 300 header bytes and lengths 1000,
        // 0 and 500, the starts are 300, 1300 and 1300. Empty flights stay in, so indexes match
        // the directory.
        layout.flights.push_back({length, {}, start});
        start += length;
    }
    return layout;
}

DataFileLayout ReadDataFileLayout(std::span<const std::uint8_t> file, HeaderValues startFrom) {
    std::size_t pos = 0;
    DataFileLayout layout = ReadDataFileLayout(
        [&](std::span<std::uint8_t> into) {
            const std::size_t take = std::min(into.size(), file.size() - pos);
            std::copy_n(file.data() + pos, take, into.data());
            pos += take;
            return take;
        },
        std::move(startFrom));
    for (FlightBlock& flight : layout.flights) {
        // Clamping to the file size keeps subspan valid for a flight placed past the end, which
        // then gets an empty span.
        const std::size_t start = std::min<std::uint64_t>(flight.start, file.size());
        const std::size_t held = std::min<std::size_t>(flight.flightLength, kFlightBytesHeld);
        flight.loaded = file.subspan(start, std::min(held, file.size() - start));
        // Compares the full directory length, not the capped one. In a 1000-byte file, a flight of
        // 300 bytes at 900 gets 100 loaded bytes and marks the file incomplete.
        if (flight.start + flight.flightLength > file.size()) layout.dataFileIncomplete = true;
    }
    return layout;
}

FlightEnd WriteFlightCsv(FlightDecoder& decoder, const CsvHeaderFields& fields, ByteSink& csv,
                         FlightObserver& observer) {
    const std::int64_t durationPos =
        WriteCsvHeader(csv, fields, decoder.Header(), decoder.Columns());
    const FlightEnd end = decoder.DecodeRecords(&csv, observer);
    // The sample count is final only after the record loop. The duration is filled in whatever end
    // the loop reported.
    FinishCsvFile(csv, durationPos, decoder.SampleCount());
    return end;
}

FlightResult DecodeFlightToCsv(FlightDecoder& decoder, const HeaderValues& values,
                               const CsvHeaderFields& fields, ByteSink& csv,
                               FlightObserver& observer) {
    FlightResult result;
    result.headerRead = decoder.ReadHeader();
    if (!result.headerRead) {
        result.end = FlightEnd::CutShort;
        return result;
    }
    result.headerPassed = decoder.Header().xorChecksum == 0;
    // Here end still holds its default, Ended, so a caller must look at headerPassed before
    // trusting it.
    if (!result.headerPassed) return result;
    // Columns must be chosen before writing starts, because the heading row and the fuel label are
    // taken from them.
    decoder.SelectColumns(values.Table(), values.fuelFlowFormat);
    result.end = WriteFlightCsv(decoder, fields, csv, observer);
    result.sampleCount = decoder.SampleCount();
    return result;
}

}  // namespace tarvex

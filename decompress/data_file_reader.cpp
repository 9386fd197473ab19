#include "decompress/data_file_reader.h"

#include <algorithm>

#include "decoding/data_file.h"
#include "decoding/flight_decoder.h"
#include "decoding/header_lines.h"
#include "platform/failure_codes.h"

namespace tarvex {

namespace {

constexpr int kReadHeaderByte = 3102;
constexpr int kReadFlight = 3103;

}  // namespace

bool DataFileReader::StartsAsDataFile() {
    FillAhead();
    return LooksLikeDataFile(ahead_);
}

std::size_t DataFileReader::TakeAhead(std::uint8_t* buffer, std::size_t count) {
    const std::size_t take = std::min(count, ahead_.size() - aheadPos_);
    std::copy_n(ahead_.data() + aheadPos_, take, buffer);
    aheadPos_ += take;
    return take;
}

// Reads the next block of the file ahead; false at the end of the file or on a failure.
bool DataFileReader::FillAhead() {
    // The first block is the one that tells a data file from another file.
    constexpr std::size_t kAheadBlock = kDataFileProbeBytes;
    ahead_.resize(kAheadBlock);
    aheadPos_ = 0;
    std::size_t got = 0;
    const bool read = failures_.Succeeded(
        files_.Read(Channel::Data, ahead_.data(), kAheadBlock, got), kReadHeaderByte);
    ahead_.resize(read ? got : 0);
    return !ahead_.empty();
}

// Of a line longer than any real one only its first kMaxHeaderLineLength + 1 bytes are kept,
// which is enough to judge it damaged; the rest is read past.
bool DataFileReader::ReadHeaderLine(std::string& lineText) {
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
        if (block % kBlocksPerCheck == kBlocksPerCheck - 1) console_.Present();
    }
}

// Reads a flight's bytes, from those the header reading read ahead first; a failure is kept
// for the flight's turn. Returns false on a failure.
bool DataFileReader::ReadFlightBytes(FlightBytes& flight, std::uint8_t* buffer, std::size_t count,
                                     std::size_t& got) {
    got = TakeAhead(buffer, count);
    if (got == count) return true;
    std::size_t more = 0;
    const std::uint16_t code = files_.Read(Channel::Data, buffer + got, count - got, more);
    got += more;
    if (code == failure::kNone) return true;
    flight.readFailures.emplace_back(code, kReadFlight);
    return false;
}

bool DataFileReader::ReadFlight(FlightBytes& flight) {
    const std::uint32_t flightLength = flight.flightLength;
    flight.bytes.resize(std::min(flightLength, kFlightBytesHeld));
    std::uint32_t loaded = 0;
    bool whole = true;
    for (std::size_t b = 0; b < kFlightBufferCount; ++b) {
        const auto base = static_cast<std::uint32_t>(kFlightBufferSize * b);
        std::uint32_t size = 0;
        if (flightLength > base + kFlightBufferSize) {
            size = kFlightBufferSize;
        } else if (flightLength > base) {
            size = flightLength - base;
        }
        std::size_t got = 0;
        if (size > 0 && !ReadFlightBytes(flight, flight.bytes.data() + loaded, size, got)) got = 0;
        loaded += static_cast<std::uint32_t>(got);
        if (got < size) whole = false;
    }
    flight.bytes.resize(loaded);
    return SkipRestOfFlight(flight) && whole;
}

// The rest of a flight longer than the buffers is passed over, so the next flight is read from
// its own first byte. A pending signal is noticed between blocks.
bool DataFileReader::SkipRestOfFlight(FlightBytes& flight) {
    constexpr std::uint32_t kBlocksPerCheck = 16;
    const std::uint32_t flightLength = flight.flightLength;
    std::uint32_t rest = flightLength > kFlightBytesHeld ? flightLength - kFlightBytesHeld : 0;
    if (rest == 0) return true;
    std::vector<std::uint8_t> scratch(std::min<std::size_t>(rest, std::size_t{1} << 16));
    for (std::uint32_t block = 1; rest > 0; ++block) {
        std::size_t got = 0;
        const std::size_t want = std::min<std::size_t>(rest, scratch.size());
        if (!ReadFlightBytes(flight, scratch.data(), want, got) || got == 0) return false;
        rest -= static_cast<std::uint32_t>(got);
        if (block % kBlocksPerCheck == 0) console_.Present();
    }
    return true;
}

}  // namespace tarvex

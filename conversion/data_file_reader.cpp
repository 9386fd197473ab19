/*
 * Reads the open data file by explicit offset, so no file position is shared between calls. The
 * header reads hand a failure to the failure handler at once, while the flight reads go through
 * ReadPiece, which only records it in a FlightRead. ReadLayout comes first, as its flight blocks
 * give the offsets for the flight reads.
 */
#include "conversion/data_file_reader.h"

#include <algorithm>

#include "decoding/byte_reader.h"
#include "platform/failure_codes.h"

namespace tarvex {

namespace {

constexpr Location kReadHeaderByte{3102};
constexpr Location kReadFlight{3103};

}  // namespace

bool DataFileReader::StartsAsDataFile() {
    std::vector<std::uint8_t> first(kDataFileProbeBytes);
    std::size_t got = 0;
    if (!failures_.Succeeded(files_.ReadAt(Channel::Data, 0, first.data(), first.size(), got),
                             kReadHeaderByte)) {
        return false;
    }
    // A file shorter than the probe is judged on its real bytes, not on the zeros the vector was
    // filled with.
    first.resize(got);
    return LooksLikeDataFile(first);
}

DataFileLayout DataFileReader::ReadLayout(const HeaderValues& startFrom,
                                          const HeaderLineHook& onLine) {
    constexpr std::size_t kBlocksPerCheck = 16;
    std::uint64_t offset = 0;
    std::size_t blocks = 0;
    const DataFileBlocks next = [&](std::span<std::uint8_t> into) -> std::size_t {
        std::size_t got = 0;
        const Failure code = files_.ReadAt(Channel::Data, offset, into.data(), into.size(), got);
        // A count of 0 ends the header lines, as the end of the file does.
        if (!failures_.Succeeded(code, kReadHeaderByte)) return 0;
        offset += got;
        if (++blocks % kBlocksPerCheck == 0) console_.Present();
        return got;
    };
    return ReadDataFileLayout(next, startFrom, onLine);
}

bool DataFileReader::ReadFlightHeader(const FlightBlock& flight, FlightHeaderBytes& into,
                                      std::size_t& got) {
    FlightRead read;
    // Capped at the flight's length, so a short flight never picks up bytes that lie after it.
    const std::size_t want = std::min<std::size_t>(flight.flightLength, into.size());
    return ReadPiece(read, flight.start, into.data(), want, got);
}

// A failure is kept for the flight's turn, and the piece gives nothing.
bool DataFileReader::ReadPiece(FlightRead& read, std::uint64_t offset, std::uint8_t* buffer,
                               std::size_t count, std::size_t& got) {
    const Failure code = files_.ReadAt(Channel::Data, offset, buffer, count, got);
    if (code == failure::kNone) return true;
    // Callers may ignore the return value: a failure looks like a piece with no bytes.
    got = 0;
    read.readFailures.emplace_back(code, kReadFlight);
    return false;
}

FlightRead DataFileReader::ReadFlight(const FlightBlock& flight, FlightBuffer& bytes) {
    FlightRead read;
    const std::uint32_t held = std::min(flight.flightLength, kFlightBytesHeld);
    bytes.resize(held);
    std::size_t loaded = 0;
    // Buffer by buffer: what a failed read leaves out ends the bytes loaded, as the end of the
    // file does.
    for (std::uint32_t base = 0; base < held && !read.fileEnded; base += kFlightBufferSize) {
        const std::size_t size = std::min<std::size_t>(kFlightBufferSize, held - base);
        std::size_t got = 0;
        ReadPiece(read, flight.start + base, bytes.data() + loaded, size, got);
        loaded += got;
        // A flight of two buffers and 10 bytes asks for full, full, 10; if the second gives fewer,
        // the loop stops and the 10 are never asked for.
        read.fileEnded = got < size;
    }
    bytes.resize(loaded);
    // Of the rest of a longer flight only its last byte is read: whether the file holds it all.
    if (flight.flightLength > held && !read.fileEnded) {
        std::uint8_t last = 0;
        std::size_t got = 0;
        // For start 1000 and length 200000 this reads offset 200999; a failure also counts as an
        // early end.
        ReadPiece(read, flight.start + flight.flightLength - 1, &last, 1, got);
        read.fileEnded = got == 0;
    }
    return read;
}

}  // namespace tarvex

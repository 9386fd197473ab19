#include "decoding/byte_reader.h"

#include <algorithm>

namespace tarvex {

namespace {

// Where the reader points when no loaded byte is left, so that a caller reading the current
// byte never reads outside the flight's bytes.
constexpr std::uint8_t kNoByte = 0;

}  // namespace

ByteReader::ByteReader(std::span<const std::uint8_t> loaded, std::uint32_t flightLength)
    : flightLength_(flightLength) {
    const std::size_t held = std::min<std::size_t>(loaded.size(), kFlightBytesHeld);
    if (held == 0) {
        begin_ = bytePtr_ = end_ = &kNoByte;
        atEnd_ = true;
        return;
    }
    begin_ = bytePtr_ = loaded.data();
    end_ = loaded.data() + held;
    loadedCount_ = static_cast<std::uint32_t>(held);
}

void ByteReader::Abandon(ByteEnd why) {
    byteEnd_ = why;
    throw FlightAbandoned{};
}

// The last loaded byte, or nothing left at all.
void ByteReader::TakeLastByte(int mode) {
    if (!atEnd_) {
        xorChecksum_ ^= *bytePtr_;
        atEnd_ = true;
        const bool allBuffersUsed = loadedCount_ == kFlightBytesHeld;
        bytePtr_ = end_ = &kNoByte;
        // All four buffers consumed: a flight of exactly 130,800 bytes ends here like any other;
        // only a longer one has lost bytes.
        if (allBuffersUsed && flightLength_ > kFlightBytesHeld) Abandon(ByteEnd::BuffersOverrun);
    }
    // The data is used up: only a record's check byte may be the last one.
    if (mode != kCheckByte) Abandon(ByteEnd::InsideRecord);
    byteEnd_ = ByteEnd::AtCheckByte;
}

}  // namespace tarvex

// Walking one flight's bytes in memory with a running check byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tarvex {

// A flight is held in four buffers of 32,700 bytes; a longer one overruns them.
inline constexpr std::size_t kFlightBufferSize = 32700;
inline constexpr std::size_t kFlightBufferCount = 4;
inline constexpr std::uint32_t kFlightBytesHeld = kFlightBufferSize * kFlightBufferCount;

// How far the reader has come in the flight's bytes.
enum class ByteEnd : std::uint8_t {
    Going,           // bytes are left
    AtCheckByte,     // the last byte was a record's check byte: the flight ended where it may
    InsideRecord,    // the data ended inside the header or a record (endOfFlight 2)
    BuffersOverrun,  // the flight is longer than the four buffers hold (bufferOverrun 1)
};

// Thrown by TakeFlightByte when the flight is abandoned: it ended inside the header or a record,
// or it overran the buffers. The flight decoder catches it; it never leaves the library.
struct FlightAbandoned {};

enum ByteMode : int { kCheckByte = 0, kValueByte = 1, kFlagByte = 2, kHeaderByte = 3 };

// The reader over one flight: the bytes loaded for it (at most kFlightBytesHeld, fewer when the
// data file ended early) and the length its directory entry gives, which tells an overrun from
// a flight that simply ends with the buffers. A flight once abandoned is not read further.
class ByteReader {
  public:
    ByteReader(std::span<const std::uint8_t> loaded, std::uint32_t flightLength);

    // The byte that TakeFlightByte consumes next (0 once nothing is left).
    std::uint8_t Current() const { return *bytePtr_; }
    // Consumes the current byte into the running check value and moves on. Only a check byte
    // (mode 0) may be the flight's last byte: that returns with the end AtCheckByte. A flight of
    // at most 130,800 bytes never overruns; a longer one is abandoned after its 130,800th byte.
    void TakeFlightByte(int mode) {
        // The common path: a byte with another after it costs a compare and an XOR.
        if (bytePtr_ + 1 < end_) {
            xorChecksum_ ^= *bytePtr_++;
            return;
        }
        TakeLastByte(mode);
    }
    std::uint8_t TakeCurrentByte(int mode) {
        const std::uint8_t byte = Current();
        TakeFlightByte(mode);
        return byte;
    }

    // For a caller that takes a run of bytes at once: the bytes from the current one on that
    // each have another after them (so none of them can end the flight), and consuming n of
    // them (n no more than that) whose XOR is xorOfBytes.
    std::span<const std::uint8_t> BytesBeforeLast() const {
        if (atEnd_) return {};
        return {bytePtr_, static_cast<std::size_t>(end_ - bytePtr_ - 1)};
    }
    void Consume(std::size_t n, std::uint8_t xorOfBytes) {
        bytePtr_ += n;
        xorChecksum_ ^= xorOfBytes;
    }

    // The XOR of the bytes consumed since the check value was last started: 0 over a whole
    // record (or the header) that passed its check.
    std::uint8_t XorChecksum() const { return xorChecksum_; }
    void StartCheckValue() { xorChecksum_ = 0; }
    ByteEnd End() const { return byteEnd_; }

    std::uint32_t BytesConsumed() const {
        return atEnd_ ? loadedCount_ : static_cast<std::uint32_t>(bytePtr_ - begin_);
    }
    std::uint32_t FlightLength() const { return flightLength_; }

  private:
    void TakeLastByte(int mode);
    [[noreturn]] void Abandon(ByteEnd why);

    const std::uint8_t* begin_;
    const std::uint8_t* bytePtr_;
    const std::uint8_t* end_;
    std::uint32_t flightLength_;
    std::uint32_t loadedCount_ = 0;
    bool atEnd_ = false;  // no loaded byte is left; the flight may still end at a check byte
    std::uint8_t xorChecksum_ = 0;
    ByteEnd byteEnd_ = ByteEnd::Going;
};

}  // namespace tarvex

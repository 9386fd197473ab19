// Reading a data file on the data channel: its header lines and its flights' bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/error_handler.h"
#include "platform/console.h"
#include "platform/files.h"

namespace tarvex {

// Leaves the bytes a vector grows by uninitialised: a flight's buffer is read into at once, and
// clearing its 130,800 bytes first took a tenth of the reading thread's time.
template <typename T>
struct UninitializedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {  // NOLINT(readability-identifier-naming): the name allocators must use
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <typename U>
    explicit UninitializedAllocator(const UninitializedAllocator<U>& /*other*/) {}
    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
};

using FlightBuffer = std::vector<std::uint8_t, UninitializedAllocator<std::uint8_t>>;

// A flight as read: the bytes the four buffers hold, and the read failures met, which are
// reported in the flight's turn.
struct FlightBytes {
    std::uint32_t flightLength = 0;
    FlightBuffer bytes;
    std::vector<std::pair<std::uint16_t, int>> readFailures;
};

class DataFileReader {
  public:
    DataFileReader(FileSystem& files, FailureHandler& failures, Console& console)
        : files_(files), failures_(failures), console_(console) {}

    // Reads the file's first block: whether it begins as a data file does.
    bool StartsAsDataFile();
    // Reads one header line: the bytes up to and including the next line feed. Returns false
    // when the file ended before a line feed (lineText then holds what was kept).
    bool ReadHeaderLine(std::string& lineText);
    // Loads flight.flightLength bytes as the four buffers hold them, keeping only what was there
    // when the file is shorter, and passes over the rest of a flight longer than the buffers.
    // Returns false when the file ended (or failed) before the flight did.
    bool ReadFlight(FlightBytes& flight);

  private:
    std::size_t TakeAhead(std::uint8_t* buffer, std::size_t count);
    bool FillAhead();
    bool ReadFlightBytes(FlightBytes& flight, std::uint8_t* buffer, std::size_t count,
                         std::size_t& got);
    bool SkipRestOfFlight(FlightBytes& flight);

    FileSystem& files_;
    FailureHandler& failures_;
    Console& console_;
    // Bytes read ahead of the header line being taken: a line is looked for in blocks, not a
    // byte per call, and what follows the "L" line is where the flights begin.
    std::vector<std::uint8_t> ahead_;
    std::size_t aheadPos_ = 0;
};

}  // namespace tarvex

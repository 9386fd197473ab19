// Reading a data file on the data channel, always at an offset, so that flights are read on
// several threads at once: its header lines, and each flight's bytes where the directory puts
// them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/error_handler.h"
#include "decoding/data_file.h"
#include "decoding/flight_header.h"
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

// One reader's buffer, read into flight after flight: its pages are touched once.
using FlightBuffer = std::vector<std::uint8_t, UninitializedAllocator<std::uint8_t>>;

using FlightHeaderBytes = std::array<std::uint8_t, kFlightHeaderBytes + 1>;

// What reading a flight met, which its turn reports.
struct FlightRead {
    std::vector<std::pair<Failure, Location>> readFailures;
    bool fileEnded = false;  // the file ended (or a read failed) before the flight did
};

class DataFileReader {
  public:
    DataFileReader(FileSystem& files, FailureHandler& failures, Console& console)
        : files_(files), failures_(failures), console_(console) {}

    // Reads the file's first block: whether it begins as a data file does.
    bool StartsAsDataFile();
    // The header lines from the file's start, each handed to onLine as it is taken, and the
    // flights placed after them. A read failure is reported at once and ends the lines; a
    // pending signal is noticed every few blocks of a header that does not end.
    DataFileLayout ReadLayout(const HeaderValues& startFrom, const HeaderLineHook& onLine);
    // The flight's first bytes, what naming it needs: its header and the byte after it, as a
    // header is whole only where the flight goes on after it. got: as many as the file holds;
    // false on a read failure, which is left for the flight's turn.
    bool ReadFlightHeader(const FlightBlock& flight, FlightHeaderBytes& into, std::size_t& got);
    // Loads the flight's bytes as the four buffers hold them into bytes: what the file holds up
    // to its end or up to a read failure. The rest of a flight longer than the buffers is passed
    // over. Reports nothing, so that it may run on any thread.
    FlightRead ReadFlight(const FlightBlock& flight, FlightBuffer& bytes);

  private:
    bool ReadPiece(FlightRead& read, std::uint64_t offset, std::uint8_t* buffer, std::size_t count,
                   std::size_t& got);

    FileSystem& files_;
    FailureHandler& failures_;
    Console& console_;
};

}  // namespace tarvex

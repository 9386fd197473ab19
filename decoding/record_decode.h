// Reading a compressed record's maps and applying its changes to the flight's columns.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "decoding/byte_reader.h"
#include "decoding/channel_table.h"

namespace tarvex {

// Set bits of each byte: the count of value bytes is known without a library call per map
// byte where the processor has no single instruction for it.
inline constexpr std::array<std::uint8_t, 256> kBitCounts = [] {
    std::array<std::uint8_t, 256> counts{};
    for (unsigned b = 0; b < 256; ++b) {
        counts[b] = static_cast<std::uint8_t>(std::popcount(b));
    }
    return counts;
}();

// The record being read.
struct Record {
    std::uint8_t recordFlags = 0;
    std::uint8_t recordFlagsCopy = 0;
    std::uint8_t repeatCount = 0;
    std::uint8_t valueByteCount = 0;
    std::array<std::uint8_t, 8> presenceMap{};
    std::array<std::uint8_t, 6> signMap{};
    std::array<std::uint8_t, 71> valueBytes{};
};

// With the reader on the repeat count: consumes it and the map bytes, sets presenceMap,
// signMap and valueByteCount from recordFlags.
void ReadRecordMaps(ByteReader& reader, Record& record);
// Applies the record's value bytes to the column values: changes, signs, not-available marks,
// spreads.
void DecodeRecord(const Record& record, FlightColumns& columns);

}  // namespace tarvex

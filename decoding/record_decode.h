// Reading a compressed record's maps and applying its changes to the flight's columns.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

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

// A record stores a map byte only for each set bit of its flags, packed in bit order; spread
// out, byte g of the map word is group g's map (0 when its bit is clear). The i-th packed byte
// moves up by the count of clear bits below the i-th set one: by 4, then 2, then 1 group where
// that count has the bit. The bytes keep their order at every step, so none lands on another
// and each step is a masked shift; the masks of a flag byte come from a table.
struct MapSpread {
    std::uint64_t packed = 0;              // the lanes of the packed bytes
    std::array<std::uint64_t, 3> moves{};  // the lanes that move by 4, 2 and 1 groups
};

inline constexpr std::array<MapSpread, 256> kMapSpreads = [] {
    std::array<MapSpread, 256> spreads{};
    for (unsigned flags = 0; flags < 256; ++flags) {
        std::array<unsigned, 8> lane{};
        std::array<unsigned, 8> rise{};
        unsigned count = 0;
        for (unsigned g = 0; g < 8; ++g) {
            if ((flags >> g) & 1U) {
                lane[count] = count;
                rise[count] = g - count;
                ++count;
            }
        }
        MapSpread& spread = spreads[flags];
        for (unsigned i = 0; i < count; ++i) spread.packed |= std::uint64_t{0xFF} << (8 * i);
        for (unsigned step = 0; step < 3; ++step) {
            const unsigned by = 4U >> step;
            for (unsigned i = 0; i < count; ++i) {
                if ((rise[i] & by) == 0) continue;
                spread.moves[step] |= std::uint64_t{0xFF} << (8 * lane[i]);
                lane[i] += by;
            }
        }
    }
    return spreads;
}();

// The map word of the flagged groups from the eight bytes at packed (those past the flagged
// groups' bytes are read but not used).
inline std::uint64_t SpreadMapBytes(const std::uint8_t* packed, std::uint8_t flags) {
    static_assert(std::endian::native == std::endian::little, "map bytes are read low byte first");
    const MapSpread& spread = kMapSpreads[flags];
    std::uint64_t word = 0;
    std::memcpy(&word, packed, sizeof word);
    word &= spread.packed;
    for (unsigned step = 0; step < 3; ++step) {
        const std::uint64_t moving = word & spread.moves[step];
        word = (word ^ moving) | (moving << (8 * (4U >> step)));
    }
    return word;
}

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

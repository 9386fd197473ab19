#include "decoding/record_decode.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace tarvex {

namespace {

// The eight presence bytes as one word: bit g * 8 + b is position g.b, which is row g * 8 + b
// of either channel table, so a record's rows come from its map bits in one loop. The six sign
// bytes likewise, read as four and two (as they were stored), since a wider load than the
// stores before it waits for them to reach the cache.
static_assert(std::endian::native == std::endian::little, "map bytes are read low byte first");

std::uint64_t PresenceWord(const Record& record) {
    std::uint64_t word = 0;
    std::memcpy(&word, record.presenceMap.data(), sizeof word);
    return word;
}

std::uint64_t SignWord(const Record& record) {
    static_assert(sizeof record.signMap == 6);
    std::uint32_t low = 0;
    std::uint16_t high = 0;
    std::memcpy(&low, record.signMap.data(), sizeof low);
    std::memcpy(&high, record.signMap.data() + sizeof low, sizeof high);
    return low | (std::uint64_t{high} << 32);
}

// An entry of the column table by its byte offset there.
CsvColumn& EntryAt(FlightColumns& columns, std::uint16_t offset) {
    auto* const table = reinterpret_cast<unsigned char*>(columns.columnTable.data());
    return *std::launder(reinterpret_cast<CsvColumn*>(table + offset));
}
const CsvColumn& EntryAt(const FlightColumns& columns, std::uint16_t offset) {
    const auto* const table = reinterpret_cast<const unsigned char*>(columns.columnTable.data());
    return *std::launder(reinterpret_cast<const CsvColumn*>(table + offset));
}

// One pass over the present positions, in position order. A low byte is its column's change,
// signed by its position's sign bit, and is applied at once; a change of 0 is the not-available
// mark. A position whose byte changes no column in use, and a high byte, do the same to the
// spare last entry, so the pass needs no test.
void ApplyLowBytes(const Record& record, FlightColumns& columns, std::uint64_t present,
                   std::uint64_t signs) {
    const std::uint8_t* value = record.valueBytes.data();
    for (std::uint64_t bits = present; bits != 0; bits &= bits - 1, ++value) {
        const auto p = static_cast<unsigned>(std::countr_zero(bits));
        CsvColumn& column = EntryAt(columns, columns.positionPlan[p].lowOffset);
        // 0 or all ones, by the position's sign bit.
        const std::int32_t negative = -static_cast<std::int32_t>((signs >> p) & 1U);
        const std::int32_t byte = *value;
        column.value += (byte ^ negative) - negative;
        column.notAvailable = byte == 0 ? 255 : 0;
    }
}

// The high bytes (rare: a change of 256 or more), after the low ones: a column takes its low
// byte at one position only, so no low byte changes a column after its high byte would have in
// position order. A high byte adds 256 times itself to the change, with the low byte's sign;
// without its low byte it changes nothing. The change stays 0 (the not-available mark) only
// when its high byte is 0 as well.
void ApplyHighBytes(const Record& record, FlightColumns& columns, std::uint64_t present,
                    std::uint64_t signs) {
    for (std::uint64_t bits = present & columns.highPositions; bits != 0; bits &= bits - 1) {
        const auto p = static_cast<unsigned>(std::countr_zero(bits));
        const FlightColumns::PositionPlan& plan = columns.positionPlan[p];
        if (((present >> plan.lowPosition) & 1U) == 0) continue;
        const std::uint64_t before = present & ((std::uint64_t{1} << p) - 1);
        const std::int32_t byte =
            record.valueBytes[static_cast<std::size_t>(std::popcount(before))];
        CsvColumn& column = columns.columnTable[plan.highColumn];
        column.value += ((signs >> plan.lowPosition) & 1U) != 0 ? -256 * byte : 256 * byte;
        if (byte != 0) column.notAvailable = 0;
    }
}

// The widest gap between the available EGTs of a side, 0 when fewer than two are available.
std::int32_t SpreadOf(const FlightColumns& columns, const FlightColumns::SpreadPlan& side) {
    std::int32_t low = 9999;
    std::int32_t high = -40;
    const std::uint16_t* egt = side.egtOffsets.data();
    for (const std::uint16_t* end = egt + side.egtCount; egt != end; ++egt) {
        const CsvColumn& column = EntryAt(columns, *egt);
        if (column.notAvailable != 0) continue;
        low = std::min(low, column.value);
        high = std::max(high, column.value);
    }
    return std::max(high - low, 0);
}

// The spreads see the values after the record's changes; they change only with an EGT, and
// start at 0 as do the EGTs (all at the same start value).
void ComputeSpreads(FlightColumns& columns) {
    for (const FlightColumns::SpreadPlan& side : columns.spreadPlan) {
        columns.columnTable[side.column].value = SpreadOf(columns, side);
    }
}

}  // namespace

void ReadRecordMaps(ByteReader& reader, Record& record) {
    reader.TakeFlightByte(kValueByte);
    int count = 0;
    for (std::size_t g = 0; g < record.presenceMap.size(); ++g) {
        record.presenceMap[g] = 0;
        if ((record.recordFlags >> g) & 1U)
            record.presenceMap[g] = reader.TakeCurrentByte(kValueByte);
        count += kBitCounts[record.presenceMap[g]];
    }
    for (std::size_t g = 0; g < record.signMap.size(); ++g) {
        record.signMap[g] = 0;
        if ((record.recordFlags >> g) & 1U) record.signMap[g] = reader.TakeCurrentByte(kValueByte);
    }
    record.valueByteCount = static_cast<std::uint8_t>(count);
}

void DecodeRecord(const Record& record, FlightColumns& columns) {
    const std::uint64_t present = PresenceWord(record);
    const std::uint64_t signs = SignWord(record);
    ApplyLowBytes(record, columns, present, signs);
    if ((present & columns.highPositions) != 0) [[unlikely]] {
        ApplyHighBytes(record, columns, present, signs);
    }
    if ((present & columns.egtPositions) != 0) ComputeSpreads(columns);
}

}  // namespace tarvex

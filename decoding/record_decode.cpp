#include "decoding/record_decode.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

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

// The change stays 0 (the not-available mark) only when its high byte is 0 as well.
void AddHighByte(CsvColumn& column, std::uint8_t byte, std::uint64_t lowCame,
                 std::uint64_t negative) {
    if (lowCame == 0) return;
    const std::int32_t high = std::int32_t{byte} * 256;
    column.value += negative != 0 ? -high : high;
    if (byte != 0) column.notAvailable = 0;
}

// One pass over the present positions, in position order. A low byte is its column's change,
// signed by its position's sign bit, and is applied at once; a position whose byte changes no
// column in use does the same to the spare last column, so it needs no test. A high byte
// (rare: a change of 256 or more) always comes after its low byte and adds 256 times itself
// to the change, with the low byte's sign; without its low byte it changes nothing. A change
// of 0 is the not-available mark.
void ApplyChanges(const Record& record, FlightColumns& columns, std::uint64_t present) {
    const std::uint64_t signs = SignWord(record);
    const std::uint8_t* value = record.valueBytes.data();
    for (std::uint64_t bits = present; bits != 0; bits &= bits - 1, ++value) {
        const auto p = static_cast<unsigned>(std::countr_zero(bits));
        const FlightColumns::PositionPlan& plan = columns.positionPlan[p];
        CsvColumn& column = columns.columnTable[plan.column];
        if (plan.high != 0) [[unlikely]] {
            AddHighByte(column, *value, (present >> plan.lowPosition) & 1U,
                        (signs >> plan.lowPosition) & 1U);
            continue;
        }
        const auto negative = static_cast<std::int32_t>((signs >> p) & 1U);
        column.value += (std::int32_t{*value} ^ -negative) + negative;
        column.notAvailable = *value == 0 ? 255 : 0;
    }
}

// The widest gap between the available EGTs of a side, 0 when fewer than two are available;
// a not-available one is masked out (its candidates are the extremes), not branched over.
std::int32_t SpreadOf(const FlightColumns& columns, const FlightColumns::SpreadPlan& side) {
    std::int32_t low = 9999;
    std::int32_t high = -40;
    for (std::uint8_t i = 0; i < side.egtCount; ++i) {
        const CsvColumn& column = columns.columnTable[side.egts[i]];
        const std::int32_t passed = -static_cast<std::int32_t>(column.notAvailable != 0);
        const std::int32_t shown = column.value & ~passed;
        low = std::min(low, shown | (std::numeric_limits<std::int32_t>::max() & passed));
        high = std::max(high, shown | (std::numeric_limits<std::int32_t>::min() & passed));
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
    ApplyChanges(record, columns, present);
    if ((present & columns.egtPositions) != 0) ComputeSpreads(columns);
}

}  // namespace tarvex

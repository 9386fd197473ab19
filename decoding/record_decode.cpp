#include "decoding/record_decode.h"

#include <algorithm>
#include <bit>

namespace tarvex {

namespace {

// The eight presence bytes as one word: bit g * 8 + b is position g.b, which is row g * 8 + b
// of either channel table, so a record's rows come from its map bits in one loop.
std::uint64_t MapWord(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t word = 0;
    for (std::size_t g = 0; g < count; ++g) word |= std::uint64_t{bytes[g]} << (8 * g);
    return word;
}

// One pass over the present positions, in position order, without a branch on what each byte
// is: a low byte starts its column's change, a high byte (which always comes after its low
// byte) adds 256 times itself to it, and both apply it to the value at once, signed by the sign
// bit of the low byte's position. A high byte whose low byte did not come changes nothing, and
// neither does a position whose byte changes no column in use (weight 0, on the spare column).
// A change of 0 is the not-available mark.
void ApplyChanges(const Record& record, FlightColumns& columns, std::uint64_t present) {
    const std::uint64_t signs = MapWord(record.signMap.data(), record.signMap.size());
    std::size_t k = 0;
    for (std::uint64_t bits = present; bits != 0; bits &= bits - 1, ++k) {
        const FlightColumns::PositionPlan plan =
            columns.positionPlan[static_cast<std::size_t>(std::countr_zero(bits))];
        CsvColumn& column = columns.columnTable[plan.column];
        const auto came = static_cast<std::int32_t>((present >> plan.lowPosition) & 1U);
        const auto negative = static_cast<std::int32_t>((signs >> plan.lowPosition) & 1U);
        const std::int32_t added = record.valueBytes[k] * plan.weight * came;
        const std::int32_t signedAdded = (added ^ -negative) + negative;
        const std::int32_t delta = (column.delta & plan.keepChange) + signedAdded;
        column.delta = delta;
        column.value += signedAdded;
        const std::uint8_t mark = delta == 0 ? 255 : 0;
        column.notAvailable = came != 0 ? mark : column.notAvailable;
    }
}

// The widest gap between the available EGTs of a side, 0 when fewer than two are available;
// the not-available ones are passed over without a branch.
std::int32_t SpreadOf(const FlightColumns& columns, const FlightColumns::SpreadPlan& side) {
    std::int32_t low = 9999;
    std::int32_t high = -40;
    for (std::uint8_t i = 0; i < side.egtCount; ++i) {
        const CsvColumn& column = columns.columnTable[side.egts[i]];
        const bool available = column.notAvailable == 0;
        low = std::min(low, available ? column.value : low);
        high = std::max(high, available ? column.value : high);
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
    const std::uint64_t present = MapWord(record.presenceMap.data(), record.presenceMap.size());
    ApplyChanges(record, columns, present);
    if ((present & columns.egtPositions) != 0) ComputeSpreads(columns);
}

}  // namespace tarvex

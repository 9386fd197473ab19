#include "decoding/record_decode.h"

#include <algorithm>
#include <bit>

namespace tarvex {

namespace {

constexpr std::uint8_t kLeftSpread = 22;
constexpr std::uint8_t kRightSpread = 23;

using PositionPlan = FlightColumns::PositionPlan;

// The eight presence bytes as one word: bit g * 8 + b is position g.b, which is row g * 8 + b
// of either channel table, so a record's rows come from its map bits in one loop.
std::uint64_t MapWord(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t word = 0;
    for (std::size_t g = 0; g < count; ++g) word |= std::uint64_t{bytes[g]} << (8 * g);
    return word;
}

// Each low byte sets its column's change and each high byte adds to it, in position order.
// Which it is varies from byte to byte, so it is chosen without a branch; a position whose
// byte changes no column in use adds nothing to the spare last column.
void AssembleChanges(const Record& record, std::uint64_t present, FlightColumns& columns) {
    std::size_t k = 0;
    for (std::uint64_t bits = present; bits != 0; bits &= bits - 1, ++k) {
        const PositionPlan plan =
            columns.positionPlan[static_cast<std::size_t>(std::countr_zero(bits))];
        CsvColumn& column = columns.columnTable[plan.column];
        const std::int32_t byte = record.valueBytes[k];
        const std::int32_t added = column.delta + plan.highWeight * byte;
        column.delta = plan.low != 0 ? byte : added;
    }
}

// A change counts only at its low-byte position, whose sign bit gives its sign (low-byte
// positions lie in groups 0..5, which have sign bytes). A change of 0 is the not-available mark.
void ApplyChanges(const Record& record, std::uint64_t present, FlightColumns& columns,
                  std::uint64_t& staleFields) {
    const std::uint64_t signs = MapWord(record.signMap.data(), record.signMap.size());
    for (std::uint64_t bits = present & columns.lowPositionMask; bits != 0; bits &= bits - 1) {
        const auto p = static_cast<unsigned>(std::countr_zero(bits));
        const std::uint8_t c = columns.positionPlan[p].column;
        CsvColumn& column = columns.columnTable[c];
        const auto negative = static_cast<std::int32_t>((signs >> p) & 1U);
        const std::int32_t delta = (column.delta ^ -negative) + negative;
        column.delta = delta;
        staleFields |= std::uint64_t{1} << c;
        column.notAvailable = delta == 0 ? 255 : 0;
        column.value += delta;
    }
}

void SetValue(FlightColumns& columns, std::uint8_t c, std::int32_t value,
              std::uint64_t& staleFields) {
    CsvColumn& column = columns.columnTable[c];
    if (column.value == value) return;
    column.value = value;
    staleFields |= std::uint64_t{1} << c;
}

struct Spread {
    std::int32_t low = 9999;
    std::int32_t high = -40;
    void Take(std::int32_t v) {
        low = std::min(low, v);
        high = std::max(high, v);
    }
    std::int32_t Width() const { return high - low > 0 ? high - low : 0; }
};

// The spread rows follow every E row, so they see the values after this record's changes.
void ComputeSpreads(FlightColumns& columns, std::uint64_t& staleFields) {
    Spread left;
    Spread right;
    for (int r = 0; r < columns.spreadPlanCount; ++r) {
        const FlightColumns::SpreadPlan row = columns.spreadPlan[static_cast<std::size_t>(r)];
        const CsvColumn& column = columns.columnTable[row.column];
        if (row.decodeClass == 0 && column.notAvailable == 0) left.Take(column.value);
        if (row.decodeClass == 1 && column.notAvailable == 0) right.Take(column.value);
        if (row.decodeClass == kLeftSpread)
            SetValue(columns, row.column, left.Width(), staleFields);
        if (row.decodeClass == kRightSpread) {
            SetValue(columns, row.column, right.Width(), staleFields);
        }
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

void DecodeRecord(const Record& record, FlightColumns& columns, std::uint64_t& staleFields) {
    const std::uint64_t present = MapWord(record.presenceMap.data(), record.presenceMap.size());
    AssembleChanges(record, present, columns);
    ApplyChanges(record, present, columns, staleFields);
    ComputeSpreads(columns, staleFields);
}

}  // namespace tarvex

#include "decoding/record_decode.h"

#include <algorithm>
#include <bit>

namespace tarvex {

namespace {

constexpr std::uint8_t kLeftSpread = 22;
constexpr std::uint8_t kRightSpread = 23;

// Set bits of each byte: the count of value bytes is known without a library call per map
// byte where the processor has no single instruction for it.
constexpr std::array<std::uint8_t, 256> kBitCounts = [] {
    std::array<std::uint8_t, 256> counts{};
    for (unsigned b = 0; b < 256; ++b) counts[b] = static_cast<std::uint8_t>(std::popcount(b));
    return counts;
}();

using PositionPlan = FlightColumns::PositionPlan;

// Calls visit(position, value byte index) for each present position in ascending order.
// Position g.b is row g * 8 + b of either channel table, so a record's rows come from its map
// bits without walking the rows that it does not carry.
template <typename Visit>
void ForEachPresentPosition(const Record& record, Visit visit) {
    int k = 0;
    for (int g = 0; g < 8; ++g) {
        for (unsigned bits = record.presenceMap[static_cast<std::size_t>(g)]; bits != 0;
             bits &= bits - 1) {
            visit(g * 8 + std::countr_zero(bits), k++);
        }
    }
}

// Each low byte sets its column's change and each high byte adds to it, in position order; the
// low-byte positions are gathered in order for applying the changes once all bytes are in.
// Which it is varies from byte to byte, so it is chosen without a branch.
int AssembleChanges(const Record& record, FlightColumns& columns,
                    std::array<std::uint8_t, 64>& lowPositions) {
    int lowCount = 0;
    ForEachPresentPosition(record, [&](int p, int k) {
        const PositionPlan plan = columns.positionPlan[static_cast<std::size_t>(p)];
        CsvColumn& column = columns.columnTable[plan.column];
        const std::int32_t byte = record.valueBytes[static_cast<std::size_t>(k)];
        const std::int32_t added = column.delta + plan.highWeight * byte;
        column.delta = plan.low != 0 ? byte : added;
        lowPositions[static_cast<std::size_t>(lowCount)] = static_cast<std::uint8_t>(p);
        lowCount += plan.low;
    });
    return lowCount;
}

// A change counts only at its low-byte position, whose sign bit gives its sign (low-byte
// positions lie in groups 0..5, which have sign bytes). A change of 0 is the not-available mark.
void ApplyChanges(const Record& record, FlightColumns& columns,
                  const std::array<std::uint8_t, 64>& lowPositions, int lowCount,
                  std::uint64_t& staleFields) {
    std::array<std::uint8_t, 8> signs{};
    std::copy(record.signMap.begin(), record.signMap.end(), signs.begin());
    for (int i = 0; i < lowCount; ++i) {
        const unsigned p = lowPositions[static_cast<std::size_t>(i)];
        const std::uint8_t c = columns.positionPlan[p].column;
        CsvColumn& column = columns.columnTable[c];
        const std::int32_t negative = (signs[p / 8] >> (p % 8)) & 1;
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
    std::array<std::uint8_t, 64> lowPositions;
    const int lowCount = AssembleChanges(record, columns, lowPositions);
    ApplyChanges(record, columns, lowPositions, lowCount, staleFields);
    ComputeSpreads(columns, staleFields);
}

}  // namespace tarvex

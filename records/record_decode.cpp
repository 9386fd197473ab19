#include "records/record_decode.h"

#include <algorithm>
#include <bit>

#include "records/byte_reader.h"
#include "shell/program_state.h"

namespace tarvex {

namespace {

constexpr std::uint8_t kLeftSpread = 22;
constexpr std::uint8_t kRightSpread = 23;

bool TakesLowByte(std::uint8_t decodeClass) {
    return decodeClass <= 19 || decodeClass == 26;
}
bool TakesHighByte(std::uint8_t decodeClass) {
    return decodeClass == 20 || decodeClass == 21;
}

constexpr std::uint8_t kNoColumn = 255;
constexpr std::int32_t kHighByteWeight = 256;

// Set bits of each byte: the count of value bytes is known without a library call per map
// byte where the processor has no single instruction for it.
constexpr std::array<std::uint8_t, 256> kBitCounts = [] {
    std::array<std::uint8_t, 256> counts{};
    for (unsigned b = 0; b < 256; ++b) counts[b] = static_cast<std::uint8_t>(std::popcount(b));
    return counts;
}();

using PositionPlan = RecordsState::PositionPlan;

std::uint8_t ColumnInUse(const ProgramState& ps, const ChannelRow& row) {
    if (row.csvColumn >= kCsvColumns || ps.columnTable[row.csvColumn].inUse == 0) return kNoColumn;
    return row.csvColumn;
}

PositionPlan PlanPosition(const ProgramState& ps, const ChannelRow& row) {
    PositionPlan plan;
    const std::uint8_t column = ColumnInUse(ps, row);
    if (column == kNoColumn) return plan;
    if (TakesLowByte(row.decodeClass)) {
        plan.column = column;
        plan.low = 1;
    } else if (TakesHighByte(row.decodeClass)) {
        plan.column = column;
        plan.highWeight = kHighByteWeight;
    }
    return plan;
}

// Calls visit(position, value byte index) for each present position in ascending order.
// Position g.b is row g * 8 + b of either channel table, so a record's rows come from its map
// bits without walking the rows that it does not carry.
template <typename Visit>
void ForEachPresentPosition(const ProgramState& ps, Visit visit) {
    int k = 0;
    for (int g = 0; g < 8; ++g) {
        for (unsigned bits = ps.presenceMap[static_cast<std::size_t>(g)]; bits != 0;
             bits &= bits - 1) {
            visit(g * 8 + std::countr_zero(bits), k++);
        }
    }
}

// Each low byte sets its column's change and each high byte adds to it, in position order; the
// low-byte positions are gathered in order for applying the changes once all bytes are in.
// Which it is varies from byte to byte, so it is chosen without a branch.
int AssembleChanges(ProgramState& ps, std::array<std::uint8_t, 64>& lowPositions) {
    int lowCount = 0;
    ForEachPresentPosition(ps, [&](int p, int k) {
        const PositionPlan plan = ps.positionPlan[static_cast<std::size_t>(p)];
        CsvColumn& column = ps.columnTable[plan.column];
        const std::int32_t byte = ps.valueBytes[static_cast<std::size_t>(k)];
        const std::int32_t added = column.delta + plan.highWeight * byte;
        column.delta = plan.low != 0 ? byte : added;
        lowPositions[static_cast<std::size_t>(lowCount)] = static_cast<std::uint8_t>(p);
        lowCount += plan.low;
    });
    return lowCount;
}

// A change counts only at its low-byte position, whose sign bit gives its sign (low-byte
// positions lie in groups 0..5, which have sign bytes). A change of 0 is the not-available mark.
void ApplyChanges(ProgramState& ps, const std::array<std::uint8_t, 64>& lowPositions,
                  int lowCount) {
    std::array<std::uint8_t, 8> signs{};
    std::copy(ps.signMap.begin(), ps.signMap.end(), signs.begin());
    for (int i = 0; i < lowCount; ++i) {
        const unsigned p = lowPositions[static_cast<std::size_t>(i)];
        const std::uint8_t c = ps.positionPlan[p].column;
        CsvColumn& column = ps.columnTable[c];
        const std::int32_t negative = (signs[p / 8] >> (p % 8)) & 1;
        const std::int32_t delta = (column.delta ^ -negative) + negative;
        column.delta = delta;
        ps.staleFields |= std::uint64_t{1} << c;
        column.notAvailable = delta == 0 ? 255 : 0;
        column.value += delta;
    }
}

void SetValue(ProgramState& ps, std::uint8_t c, std::int32_t value) {
    CsvColumn& column = ps.columnTable[c];
    if (column.value == value) return;
    column.value = value;
    ps.staleFields |= std::uint64_t{1} << c;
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
void ComputeSpreads(ProgramState& ps) {
    Spread left;
    Spread right;
    for (int r = 0; r < ps.spreadPlanCount; ++r) {
        const RecordsState::SpreadPlan row = ps.spreadPlan[static_cast<std::size_t>(r)];
        const CsvColumn& column = ps.columnTable[row.column];
        if (row.decodeClass == 0 && column.notAvailable == 0) left.Take(column.value);
        if (row.decodeClass == 1 && column.notAvailable == 0) right.Take(column.value);
        if (row.decodeClass == kLeftSpread) SetValue(ps, row.column, left.Width());
        if (row.decodeClass == kRightSpread) SetValue(ps, row.column, right.Width());
    }
}

}  // namespace

void ReadRecordMaps(ProgramState& ps) {
    TakeFlightByte(ps, kValueByte);
    int count = 0;
    for (std::size_t g = 0; g < ps.presenceMap.size(); ++g) {
        ps.presenceMap[g] = 0;
        if ((ps.recordFlags >> g) & 1U) {
            ps.presenceMap[g] = *ps.bytePtr;
            TakeFlightByte(ps, kValueByte);
        }
        count += kBitCounts[ps.presenceMap[g]];
    }
    for (std::size_t g = 0; g < ps.signMap.size(); ++g) {
        ps.signMap[g] = 0;
        if ((ps.recordFlags >> g) & 1U) {
            ps.signMap[g] = *ps.bytePtr;
            TakeFlightByte(ps, kValueByte);
        }
    }
    ps.valueByteCount = static_cast<std::uint8_t>(count);
}

void PlanRecordDecoding(ProgramState& ps) {
    for (std::size_t p = 0; p < ps.positionPlan.size(); ++p) {
        ps.positionPlan[p] =
            p < ps.channelCount ? PlanPosition(ps, ps.channelTable[p]) : PositionPlan{};
    }
    ps.spreadPlanCount = 0;
    for (int r = 0; r < ps.spreadRowCount; ++r) {
        const ChannelRow& row = ps.channelTable[ps.spreadRows[static_cast<std::size_t>(r)]];
        const std::uint8_t c = ColumnInUse(ps, row);
        if (c == kNoColumn) continue;
        ps.spreadPlan[ps.spreadPlanCount++] = {c, row.decodeClass};
    }
}

void DecodeRecord(ProgramState& ps) {
    std::array<std::uint8_t, 64> lowPositions;
    const int lowCount = AssembleChanges(ps, lowPositions);
    ApplyChanges(ps, lowPositions, lowCount);
    ComputeSpreads(ps);
}

}  // namespace tarvex

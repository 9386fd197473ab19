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
constexpr std::uint8_t kLowByte = 1;
constexpr std::uint8_t kHighByte = 2;

using PositionPlan = RecordsState::PositionPlan;

std::uint8_t ColumnInUse(const ProgramState& ps, const ChannelRow& row) {
    if (row.csvColumn >= kCsvColumns || ps.columnTable[row.csvColumn].inUse == 0) return kNoColumn;
    return row.csvColumn;
}

PositionPlan PlanPosition(const ProgramState& ps, const ChannelRow& row) {
    PositionPlan plan;
    plan.column = ColumnInUse(ps, row);
    if (TakesLowByte(row.decodeClass)) {
        plan.role = kLowByte;
    } else if (TakesHighByte(row.decodeClass)) {
        plan.role = kHighByte;
    } else {
        plan.column = kNoColumn;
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
int AssembleChanges(ProgramState& ps, std::array<std::uint8_t, 64>& lowPositions) {
    int lowCount = 0;
    ForEachPresentPosition(ps, [&](int p, int k) {
        const PositionPlan plan = ps.positionPlan[static_cast<std::size_t>(p)];
        if (plan.column == kNoColumn) return;
        CsvColumn& column = ps.columnTable[plan.column];
        const std::int32_t byte = ps.valueBytes[static_cast<std::size_t>(k)];
        if (plan.role == kLowByte) {
            column.delta = byte;
            lowPositions[static_cast<std::size_t>(lowCount++)] = static_cast<std::uint8_t>(p);
        } else {
            column.delta += 256 * byte;
        }
    });
    return lowCount;
}

// A change counts only at its low-byte position, whose sign bit gives its sign (low-byte
// positions lie in groups 0..5, which have sign bytes). A change of 0 is the not-available mark.
void ApplyChanges(ProgramState& ps, const std::array<std::uint8_t, 64>& lowPositions,
                  int lowCount) {
    for (int i = 0; i < lowCount; ++i) {
        const unsigned p = lowPositions[static_cast<std::size_t>(i)];
        const std::uint8_t c = ps.positionPlan[p].column;
        CsvColumn& column = ps.columnTable[c];
        if (p / 8 < ps.signMap.size() && ((ps.signMap[p / 8] >> (p % 8)) & 1U)) {
            column.delta = -column.delta;
        }
        ps.staleFields |= std::uint64_t{1} << c;
        if (column.delta == 0) {
            column.notAvailable = 255;
        } else {
            column.notAvailable = 0;
            column.value += column.delta;
        }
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
        count += std::popcount(static_cast<unsigned>(ps.presenceMap[g]));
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

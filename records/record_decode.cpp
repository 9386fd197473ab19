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

CsvColumn* ColumnInUse(ProgramState& ps, const ChannelRow& row) {
    if (row.csvColumn >= kCsvColumns) return nullptr;
    CsvColumn& column = ps.columnTable[row.csvColumn];
    return column.inUse != 0 ? &column : nullptr;
}

// Calls visit(row index, value byte index) for each present position in ascending order. Row
// g * 8 + b of either channel table is position g.b, so the rows of a record are found from its
// map bits without walking the rows that it does not carry.
template <typename Visit>
void ForEachPresentRow(const ProgramState& ps, Visit visit) {
    int k = 0;
    for (int g = 0; g < 8; ++g) {
        for (unsigned bits = ps.presenceMap[static_cast<std::size_t>(g)]; bits != 0;
             bits &= bits - 1) {
            visit(g * 8 + std::countr_zero(bits), k++);
        }
    }
}

void AssembleChanges(ProgramState& ps) {
    ForEachPresentRow(ps, [&ps](int i, int k) {
        const ChannelRow& row = ps.channelTable[static_cast<std::size_t>(i)];
        CsvColumn* column = ColumnInUse(ps, row);
        if (column == nullptr) return;
        if (TakesLowByte(row.decodeClass)) {
            column->delta = ps.valueBytes[static_cast<std::size_t>(k)];
        } else if (TakesHighByte(row.decodeClass)) {
            column->delta += 256 * ps.valueBytes[static_cast<std::size_t>(k)];
        }
    });
}

// A change counts only at its low-byte position, whose sign bit gives its sign (low-byte
// positions lie in groups 0..5, which have sign bytes). A change of 0 is the not-available mark.
void ApplyChanges(ProgramState& ps) {
    ForEachPresentRow(ps, [&ps](int i, int) {
        const ChannelRow& row = ps.channelTable[static_cast<std::size_t>(i)];
        CsvColumn* column = ColumnInUse(ps, row);
        if (column == nullptr || !TakesLowByte(row.decodeClass)) return;
        if (row.mapByte < ps.signMap.size() && ((ps.signMap[row.mapByte] >> row.mapBit) & 1U)) {
            column->delta = -column->delta;
        }
        ps.staleFields |= std::uint64_t{1} << row.csvColumn;
        if (column->delta == 0) {
            column->notAvailable = 255;
        } else {
            column->notAvailable = 0;
            column->value += column->delta;
        }
    });
}

void SetValue(ProgramState& ps, CsvColumn& column, const ChannelRow& row, std::int32_t value) {
    if (column.value == value) return;
    column.value = value;
    ps.staleFields |= std::uint64_t{1} << row.csvColumn;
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
    for (int r = 0; r < ps.spreadRowCount; ++r) {
        const ChannelRow& row = ps.channelTable[ps.spreadRows[static_cast<std::size_t>(r)]];
        CsvColumn* column = ColumnInUse(ps, row);
        if (column == nullptr) continue;
        if (row.decodeClass == 0 && column->notAvailable == 0) left.Take(column->value);
        if (row.decodeClass == 1 && column->notAvailable == 0) right.Take(column->value);
        if (row.decodeClass == kLeftSpread) SetValue(ps, *column, row, left.Width());
        if (row.decodeClass == kRightSpread) SetValue(ps, *column, row, right.Width());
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

void DecodeRecord(ProgramState& ps) {
    AssembleChanges(ps);
    ApplyChanges(ps);
    ComputeSpreads(ps);
}

}  // namespace tarvex

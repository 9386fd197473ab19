#include "records/record_decode.h"

#include <algorithm>
#include <bit>

#include "records/byte_reader.h"
#include "shell/program_state.h"

namespace tarvex {

namespace {

constexpr std::uint8_t kNoPosition = 255;
constexpr std::uint8_t kLeftSpread = 22;
constexpr std::uint8_t kRightSpread = 23;

bool TakesLowByte(std::uint8_t decodeClass) {
    return decodeClass <= 19 || decodeClass == 26;
}
bool TakesHighByte(std::uint8_t decodeClass) {
    return decodeClass == 20 || decodeClass == 21;
}

bool MapBitSet(const std::uint8_t* map, const ChannelRow& row) {
    return ((map[row.mapByte] >> row.mapBit) & 1U) != 0;
}

bool IsPresent(const ProgramState& ps, const ChannelRow& row) {
    return row.mapByte != kNoPosition && MapBitSet(ps.presenceMap.data(), row);
}

CsvColumn* ColumnInUse(ProgramState& ps, const ChannelRow& row) {
    if (row.csvColumn >= kCsvColumns) return nullptr;
    CsvColumn& column = ps.columnTable[row.csvColumn];
    return column.inUse != 0 ? &column : nullptr;
}

void AssembleChanges(ProgramState& ps) {
    int k = 0;
    for (int i = 0; i <= ps.channelCount; ++i) {
        const ChannelRow& row = ps.channelTable[i];
        if (!IsPresent(ps, row)) continue;
        if (CsvColumn* column = ColumnInUse(ps, row)) {
            if (TakesLowByte(row.decodeClass)) {
                column->delta = ps.valueBytes[k];
            } else if (TakesHighByte(row.decodeClass)) {
                column->delta += 256 * ps.valueBytes[k];
            }
        }
        ++k;
    }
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

void ApplyChange(ProgramState& ps, const ChannelRow& row, CsvColumn& column) {
    if (!IsPresent(ps, row)) return;
    // The sign map has groups 0..5 only; low-byte positions never lie in groups 6 and 7.
    if (row.mapByte < ps.signMap.size() && MapBitSet(ps.signMap.data(), row)) {
        column.delta = -column.delta;
    }
    if (column.delta == 0) {
        column.notAvailable = 255;
    } else {
        column.notAvailable = 0;
        column.value += column.delta;
    }
}

void ApplyChanges(ProgramState& ps) {
    Spread left;
    Spread right;
    for (int i = 0; i <= ps.channelCount; ++i) {
        const ChannelRow& row = ps.channelTable[i];
        CsvColumn* column = ColumnInUse(ps, row);
        if (column == nullptr) continue;
        if (TakesLowByte(row.decodeClass)) {
            ApplyChange(ps, row, *column);
            if (column->notAvailable != 0) continue;
            if (row.decodeClass == 0) left.Take(column->value);
            if (row.decodeClass == 1) right.Take(column->value);
        } else if (row.decodeClass == kLeftSpread) {
            column->value = left.Width();
        } else if (row.decodeClass == kRightSpread) {
            column->value = right.Width();
        }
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
        count += std::popcount(ps.presenceMap[g]);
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
    ps.sampleFieldsValid = false;
}

}  // namespace tarvex

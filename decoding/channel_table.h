// The two fixed channel tables and the per-flight column set-up.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvex {

inline constexpr int kCsvColumns = 50;

struct ChannelRow {
    std::uint8_t sensorCode = 255;
    std::uint8_t decodeClass = 255;
    std::uint8_t mapByte = 255;
    std::uint8_t mapBit = 255;
    const char* label = "";
    std::uint8_t csvColumn = 255;
    std::int16_t startValue = 0;
};

// A loaded table: its rows up to and including the end row (channelCount is the end row's
// index), and the rows that take part in the spreads (E rows of either side and the spread
// rows), in table order.
struct ChannelTable {
    std::array<ChannelRow, 71> channelTable{};
    std::uint8_t channelCount = 0;
    std::array<std::uint8_t, 71> spreadRows{};
    std::uint8_t spreadRowCount = 0;
};

struct CsvColumn {
    std::uint8_t inUse = 0;
    std::uint8_t kind = 0;
    std::uint8_t notAvailable = 0;
    std::string heading;
    std::int32_t value = 0;
};

// One flight's columns and the decoder's view of them. For each record position: the entry of
// the column in use that its byte changes as the low byte of a change, or, for the high byte of
// a change, its column and the position of the change's low byte, whose sign bit gives the sign
// of both and without which a high byte changes nothing. For each side: the EGT columns in use
// and the column of their spread. The decoder finds entries by their byte offsets in the column
// table: an addition, where an index would need a multiplication by the entry's size.
constexpr std::uint16_t ColumnOffset(std::size_t column) {
    return static_cast<std::uint16_t>(column * sizeof(CsvColumn));
}

struct FlightColumns {
    // The spare last entry of the column table, changed by the bytes of positions that change
    // no column in use (and by high bytes, in the decoder's pass over the low ones), so that the
    // decoder need not test for them.
    static constexpr std::uint16_t kSpareOffset = ColumnOffset(kCsvColumns);

    struct PositionPlan {
        std::uint16_t lowOffset = kSpareOffset;
        std::uint8_t highColumn = kCsvColumns;
        std::uint8_t lowPosition = 0;  // four bytes: a plan is found by a scaled index
    };
    struct SpreadPlan {
        std::array<std::uint16_t, 16> egtOffsets{};
        std::uint8_t egtCount = 0;
        std::uint8_t column = kCsvColumns;  // the spare entry when the spread is not shown
    };

    std::array<CsvColumn, kCsvColumns + 1> columnTable{};
    std::uint8_t hasFuelFlow = 0;
    std::array<PositionPlan, 64> positionPlan{};
    std::array<SpreadPlan, 2> spreadPlan{};  // left (or the only) side, right side
    std::uint64_t egtPositions = 0;          // bit p: position p changes an EGT in use
    std::uint64_t highPositions = 0;         // bit p: position p is a high byte of a column in use
};

extern const std::array<ChannelRow, 68> kSingleEngineChannels;
extern const std::array<ChannelRow, 69> kTwinEngineChannels;

// Whether a flight with this sensor configuration shows the row's column: its sensor bit is
// set, or it is a spread, CLD, TIME or MARK row.
bool IsRowSelected(const ChannelRow& row, std::uint32_t flightConfig);
// The table of the monitor model: twin-engine when useSecondChannelTable is non-zero.
const ChannelTable& LoadChannelTable(std::uint8_t useSecondChannelTable);
// The flight's column table from its sensor configuration, with hasFuelFlow and the plan
// DecodeRecord follows.
FlightColumns SelectFlightColumns(const ChannelTable& table, std::uint32_t flightConfig);

}  // namespace tarvex

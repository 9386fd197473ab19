/*
 * Chooses the CSV columns of one flight and prepares the plan by which its records are decoded.
 * Two constant tables, one per engine layout, are checked and condensed at compile time. At run
 * time LoadChannelTable picks one, and SelectFlightColumns marks the columns that the flight's
 * configuration bits call for. It then hands them to the planning functions, which read those
 * marks, so selection has to be finished before planning starts. Spreads are planned before record
 * positions, because the position masks depend on the EGT offsets collected there.
 */
#include "decoding/channel_table.h"

#include <algorithm>

namespace tarvex {

// Rows: sensorCode, decodeClass, mapByte, mapBit, label, csvColumn, startValue. One row for each
// record position 0.0 to 7.7 in order, then the computed spread rows, TIME, HOBBS and the end row.
constexpr std::array<ChannelRow, 68> kSingleEngineChannels{{
    {2, 0, 0, 0, "E1", 2, 240},         {3, 0, 0, 1, "E2", 3, 240},
    {4, 0, 0, 2, "E3", 4, 240},         {5, 0, 0, 3, "E4", 5, 240},
    {6, 0, 0, 4, "E5", 6, 240},         {7, 0, 0, 5, "E6", 7, 240},
    {21, 2, 0, 6, "T1", 20, 240},       {22, 2, 0, 7, "T2", 21, 240},
    {11, 4, 1, 0, "C1", 11, 240},       {12, 4, 1, 1, "C2", 12, 240},
    {13, 4, 1, 2, "C3", 13, 240},       {14, 4, 1, 3, "C4", 14, 240},
    {15, 4, 1, 4, "C5", 15, 240},       {16, 4, 1, 5, "C6", 16, 240},
    {33, 18, 1, 6, "CLD", 24, 240},     {20, 4, 1, 7, "OIL", 22, 240},
    {35, 26, 2, 0, "MARK", 35, 240},    {29, 12, 2, 1, "OILP", 34, 240},
    {23, 4, 2, 2, "CDT", 26, 240},      {24, 4, 2, 3, "IAT", 27, 240},
    {0, 16, 2, 4, "BAT", 28, 240},      {25, 14, 2, 5, "OAT", 25, 240},
    {27, 6, 2, 6, "USD", 30, 240},      {27, 6, 2, 7, "FF", 29, 240},
    {8, 0, 3, 0, "E7", 8, 240},         {9, 0, 3, 1, "E8", 9, 240},
    {10, 0, 3, 2, "E9", 10, 240},       {17, 4, 3, 3, "C7", 17, 240},
    {18, 4, 3, 4, "C8", 18, 240},       {19, 4, 3, 5, "C9", 19, 240},
    {26, 4, 3, 6, "HP", 33, 0},         {128, 255, 3, 7, "", 255, 0},
    {128, 255, 4, 0, "", 255, 0},       {128, 255, 4, 1, "", 255, 0},
    {128, 255, 4, 2, "", 255, 0},       {128, 255, 4, 3, "", 255, 0},
    {128, 255, 4, 4, "", 255, 0},       {128, 255, 4, 5, "", 255, 0},
    {128, 255, 4, 6, "", 255, 0},       {128, 255, 4, 7, "", 255, 0},
    {30, 8, 5, 0, "MAP", 32, 240},      {26, 10, 5, 1, "RPM", 31, 240},
    {26, 20, 5, 2, "RPM", 31, 240},     {128, 255, 5, 3, "", 255, 0},
    {128, 255, 5, 4, "", 255, 0},       {128, 255, 5, 5, "", 255, 0},
    {128, 255, 5, 6, "", 255, 0},       {128, 255, 5, 7, "", 255, 0},
    {2, 20, 6, 0, "E1", 2, 240},        {3, 20, 6, 1, "E2", 3, 240},
    {4, 20, 6, 2, "E3", 4, 240},        {5, 20, 6, 3, "E4", 5, 240},
    {6, 20, 6, 4, "E5", 6, 240},        {7, 20, 6, 5, "E6", 7, 240},
    {21, 20, 6, 6, "T1", 20, 240},      {22, 20, 6, 7, "T2", 21, 240},
    {8, 20, 7, 0, "E7", 8, 240},        {9, 20, 7, 1, "E8", 9, 240},
    {10, 20, 7, 2, "E9", 10, 240},      {128, 255, 7, 3, "", 255, 0},
    {128, 255, 7, 4, "", 255, 0},       {128, 255, 7, 5, "", 255, 0},
    {128, 255, 7, 6, "", 255, 0},       {128, 255, 7, 7, "", 255, 0},
    {32, 22, 255, 255, "DIF", 23, 0},   {34, 24, 255, 255, "TIME", 0, 0},
    {128, 28, 255, 255, "HOBBS", 1, 0}, {255, 255, 255, 255, "", 255, 0},
}};

// Same row layout as the single-engine table, but with two spread rows instead of one, hence 69
// rows. Left and right rows of a sensor share its sensor code and differ in decode class and
// column.
constexpr std::array<ChannelRow, 69> kTwinEngineChannels{{
    {2, 0, 0, 0, "LE1", 2, 240},       {3, 0, 0, 1, "LE2", 3, 240},
    {4, 0, 0, 2, "LE3", 4, 240},       {5, 0, 0, 3, "LE4", 5, 240},
    {6, 0, 0, 4, "LE5", 6, 240},       {7, 0, 0, 5, "LE6", 7, 240},
    {21, 2, 0, 6, "LT1", 14, 240},     {22, 2, 0, 7, "LT2", 15, 240},
    {11, 4, 1, 0, "LC1", 8, 240},      {12, 4, 1, 1, "LC2", 9, 240},
    {13, 4, 1, 2, "LC3", 10, 240},     {14, 4, 1, 3, "LC4", 11, 240},
    {15, 4, 1, 4, "LC5", 12, 240},     {16, 4, 1, 5, "LC6", 13, 240},
    {33, 18, 1, 6, "LCLD", 19, 240},   {20, 4, 1, 7, "LOIL", 16, 240},
    {35, 26, 2, 0, "MARK", 48, 240},   {128, 255, 2, 1, "", 255, 0},
    {23, 4, 2, 2, "LCDT", 17, 240},    {128, 9, 2, 3, "RMAP", 45, 240},
    {0, 16, 2, 4, "BAT", 47, 240},     {25, 14, 2, 5, "OAT", 46, 240},
    {27, 6, 2, 6, "LUSD", 21, 240},    {27, 6, 2, 7, "LFF", 20, 240},
    {2, 1, 3, 0, "RE1", 24, 240},      {3, 1, 3, 1, "RE2", 25, 240},
    {4, 1, 3, 2, "RE3", 26, 240},      {5, 1, 3, 3, "RE4", 27, 240},
    {6, 1, 3, 4, "RE5", 28, 240},      {7, 1, 3, 5, "RE6", 29, 240},
    {21, 3, 3, 6, "RT1", 36, 240},     {22, 3, 3, 7, "RT2", 37, 240},
    {11, 5, 4, 0, "RC1", 30, 240},     {12, 5, 4, 1, "RC2", 31, 240},
    {13, 5, 4, 2, "RC3", 32, 240},     {14, 5, 4, 3, "RC4", 33, 240},
    {15, 5, 4, 4, "RC5", 34, 240},     {16, 5, 4, 5, "RC6", 35, 240},
    {33, 19, 4, 6, "RCLD", 41, 240},   {20, 5, 4, 7, "ROIL", 38, 240},
    {128, 8, 5, 0, "LMAP", 23, 240},   {128, 10, 5, 1, "LRPM", 22, 240},
    {128, 20, 5, 2, "LRPM", 22, 240},  {128, 11, 5, 3, "RRPM", 44, 240},
    {128, 21, 5, 4, "RRPM", 44, 240},  {23, 5, 5, 5, "RCDT", 39, 240},
    {27, 7, 5, 6, "RUSD", 43, 240},    {27, 7, 5, 7, "RFF", 42, 240},
    {2, 20, 6, 0, "LE1", 2, 240},      {3, 20, 6, 1, "LE2", 3, 240},
    {4, 20, 6, 2, "LE3", 4, 240},      {5, 20, 6, 3, "LE4", 5, 240},
    {6, 20, 6, 4, "LE5", 6, 240},      {7, 20, 6, 5, "LE6", 7, 240},
    {21, 20, 6, 6, "LT1", 14, 240},    {22, 20, 6, 7, "LT2", 15, 240},
    {2, 21, 7, 0, "RE1", 24, 240},     {3, 21, 7, 1, "RE2", 25, 240},
    {4, 21, 7, 2, "RE3", 26, 240},     {5, 21, 7, 3, "RE4", 27, 240},
    {6, 21, 7, 4, "RE5", 28, 240},     {7, 21, 7, 5, "RE6", 29, 240},
    {21, 21, 7, 6, "RT1", 36, 240},    {22, 21, 7, 7, "RT2", 37, 240},
    {32, 22, 255, 255, "LDIF", 18, 0}, {32, 23, 255, 255, "RDIF", 40, 0},
    {34, 24, 255, 255, "TIME", 0, 0},  {128, 28, 255, 255, "HOBBS", 1, 0},
    {255, 255, 255, 255, "", 255, 0},
}};

namespace {

// The record decoder finds a position's row by its index: row g * 8 + b is position g.b.
template <std::size_t N>
constexpr bool RowsFollowPositions(const std::array<ChannelRow, N>& rows) {
    // For example, row 26 must be position 3.2, since 26 / 8 = 3 and 26 % 8 = 2. A row inserted or
    // dropped in the middle would shift all later positions, and the build stops here instead.
    for (std::size_t i = 0; i < 64; ++i) {
        if (rows[i].mapByte != i / 8 || rows[i].mapBit != i % 8) return false;
    }
    // Rows after the 64 positions belong to no record bit, so they must carry 255 there.
    for (std::size_t i = 64; i < N; ++i) {
        if (rows[i].mapByte != 255) return false;
    }
    // The end row has to be last: BuildChannelTable stops copying at the first one it meets.
    return rows[N - 1].sensorCode == 255;
}
static_assert(RowsFollowPositions(kSingleEngineChannels));
static_assert(RowsFollowPositions(kTwinEngineChannels));

// Classes 0 to 19 and 26 put a low byte into their column, 20 and 21 a high byte. The spread,
// TIME, HOBBS and unused classes (22, 23, 24, 28, 255) take neither.
constexpr bool TakesLowByte(std::uint8_t decodeClass) {
    return decodeClass <= 19 || decodeClass == 26;
}
constexpr bool TakesHighByte(std::uint8_t decodeClass) {
    return decodeClass == 20 || decodeClass == 21;
}

// The record decoder applies a record's high bytes after all its low bytes: that is the order
// of the positions only while no column takes a low byte at two positions.
template <std::size_t N>
constexpr bool OneLowBytePerColumn(const std::array<ChannelRow, N>& rows) {
    // Column 2 of the single-engine table passes although it occurs twice: position 0.0 has class
    // 0 (low) and position 6.0 has class 20 (high). Column 255 is left out of the comparison
    // because all unused positions share it.
    for (std::size_t i = 0; i < 64; ++i) {
        for (std::size_t j = i + 1; j < 64; ++j) {
            if (rows[i].csvColumn != 255 && rows[i].csvColumn == rows[j].csvColumn &&
                TakesLowByte(rows[i].decodeClass) && TakesLowByte(rows[j].decodeClass)) {
                return false;
            }
        }
    }
    return true;
}
static_assert(OneLowBytePerColumn(kSingleEngineChannels));
static_assert(OneLowBytePerColumn(kTwinEngineChannels));

constexpr std::uint8_t kEndOfTable = 255;
constexpr std::uint8_t kFuelFlowCode = 27;
constexpr std::uint8_t kLastSensorBit = 31;
// Codes 32 to 35 have no configuration bit and are selected for every flight.
constexpr std::uint8_t kLastComputedCode = 35;
// Also serves as "no position" in LowPositionOf, which is unambiguous because record positions
// stop at 63.
constexpr std::uint8_t kNoColumn = 255;
constexpr std::uint8_t kLeftSpreadClass = 22;
constexpr std::uint8_t kRightSpreadClass = 23;

// Copies the rows up to and including the end row, and lists the rows needed for the spreads.
// channelCount leaves the end row out: 67 for the single-engine table, 68 for the twin.
template <std::size_t N>
constexpr ChannelTable BuildChannelTable(const std::array<ChannelRow, N>& rows) {
    ChannelTable table;
    std::size_t i = 0;
    for (; i < N; ++i) {
        table.channelTable[i] = rows[i];
        if (rows[i].sensorCode == kEndOfTable) break;
    }
    table.channelCount = static_cast<std::uint8_t>(i);
    // The bound on N matters only for a table without an end row, where i would equal N.
    for (std::size_t r = 0; r <= i && r < N; ++r) {
        const std::uint8_t decodeClass = rows[r].decodeClass;
        // Only the low-byte EGT rows count, not their high-byte rows of class 20 or 21, so each
        // EGT column is listed once: 9 EGT rows and 1 spread row for a single, 12 and 2 for a
        // twin.
        if (decodeClass <= 1 || decodeClass == kLeftSpreadClass ||
            decodeClass == kRightSpreadClass) {
            table.spreadRows[table.spreadRowCount++] = static_cast<std::uint8_t>(r);
        }
    }
    return table;
}

constexpr ChannelTable kSingleEngineTable = BuildChannelTable(kSingleEngineChannels);
constexpr ChannelTable kTwinEngineTable = BuildChannelTable(kTwinEngineChannels);

// Judges the column, not the row: a row counts as in use when any selected row feeds the same
// column. The range is tested first so that an unused row's column number never indexes
// columnTable.
std::uint8_t ColumnInUse(const FlightColumns& columns, const ChannelRow& row) {
    if (row.csvColumn >= kCsvColumns || columns.columnTable[row.csvColumn].inUse == 0) {
        return kNoColumn;
    }
    return row.csvColumn;
}

// The position of the low byte of the change whose high byte is at position high: the row of
// the same column before it that takes a low byte (kNoColumn when there is none).
std::uint8_t LowPositionOf(const ChannelTable& table, std::size_t high) {
    // Counts down from high - 1 and does not run at all for 0. In the single-engine table,
    // position 6.0 (row 48, column 2) leads back to row 0, and 5.2 (row 42, RPM) to row 41.
    for (std::size_t p = high; p-- > 0;) {
        const ChannelRow& row = table.channelTable[p];
        if (row.csvColumn == table.channelTable[high].csvColumn && TakesLowByte(row.decodeClass)) {
            return static_cast<std::uint8_t>(p);
        }
    }
    return kNoColumn;
}

// Says what a change at position p does: a low byte gets the offset of its entry, a high byte its
// column and the position of its low byte. A position whose column is not in use keeps the default
// plan.
FlightColumns::PositionPlan PlanPosition(const ChannelTable& table, const FlightColumns& columns,
                                         std::size_t p) {
    FlightColumns::PositionPlan plan;
    const ChannelRow& row = table.channelTable[p];
    const std::uint8_t column = ColumnInUse(columns, row);
    if (column == kNoColumn) return plan;
    if (TakesLowByte(row.decodeClass)) {
        plan.lowOffset = ColumnOffset(column);
        plan.lowPosition = static_cast<std::uint8_t>(p);
    } else if (const std::uint8_t low = LowPositionOf(table, p);
               TakesHighByte(row.decodeClass) && low != kNoColumn) {
        // For E1 at 6.0 this gives highColumn 2 and lowPosition 0, which ties the high byte to the
        // low byte at 0.0.
        plan.highColumn = column;
        plan.lowPosition = low;
    }
    return plan;
}

// The EGT rows of each side (decode classes 0 and 1) and the spread rows (22 and 23), in use.
void PlanSpreads(const ChannelTable& table, FlightColumns& columns) {
    for (int r = 0; r < table.spreadRowCount; ++r) {
        const ChannelRow& row = table.channelTable[table.spreadRows[static_cast<std::size_t>(r)]];
        const std::uint8_t c = ColumnInUse(columns, row);
        // Skipping here keeps the offsets packed: with only E1 and E3 fitted, egtCount is 2 and
        // there is no gap for E2.
        if (c == kNoColumn) continue;
        const bool spread =
            row.decodeClass == kLeftSpreadClass || row.decodeClass == kRightSpreadClass;
        // Side 0 is the left engine or the only one, side 1 the right engine of a twin.
        FlightColumns::SpreadPlan& side =
            columns
                .spreadPlan[row.decodeClass == 1 || row.decodeClass == kRightSpreadClass ? 1 : 0];
        if (spread) {
            side.column = c;
        } else if (side.egtCount < side.egtOffsets.size()) {
            side.egtOffsets[side.egtCount++] = ColumnOffset(c);
        }
    }
}

bool IsEgtEntry(const FlightColumns& columns, std::uint16_t offset) {
    for (const FlightColumns::SpreadPlan& side : columns.spreadPlan) {
        // Only the first egtCount entries were filled; the rest must not be compared, as they name
        // no column.
        const auto* end = side.egtOffsets.begin() + side.egtCount;
        if (std::find(side.egtOffsets.begin(), end, offset) != end) return true;
    }
    return false;
}

// Fills the plans and the two position masks. Offsets are appended and mask bits only added, so it
// must run just once on a given FlightColumns.
void PlanRecordDecoding(const ChannelTable& table, FlightColumns& columns) {
    PlanSpreads(table, columns);
    for (std::size_t p = 0; p < columns.positionPlan.size(); ++p) {
        columns.positionPlan[p] = p < table.channelCount ? PlanPosition(table, columns, p)
                                                         : FlightColumns::PositionPlan{};
        const FlightColumns::PositionPlan& plan = columns.positionPlan[p];
        // Bit p stands for position p / 8, p % 8. The 64-bit one is needed because p goes beyond
        // 31.
        const std::uint64_t bit = std::uint64_t{1} << p;
        if (plan.highColumn != kCsvColumns) columns.highPositions |= bit;
        // A high-byte plan holds a column and no offset, so the offset is worked out here. Both
        // halves of an EGT value are thus recognised: E1 sets bits 0 and 48 in egtPositions, but
        // only bit 48 in highPositions.
        const std::uint16_t changed =
            plan.highColumn != kCsvColumns ? ColumnOffset(plan.highColumn) : plan.lowOffset;
        if (changed != FlightColumns::kSpareOffset && IsEgtEntry(columns, changed)) {
            columns.egtPositions |= bit;
        }
    }
}

}  // namespace

// Codes 0 to 31 are bit numbers in flightConfig: bit 2 selects E1, or both LE1 and RE1 in a twin.
// Codes above 35, such as 128 and the end row's 255, are never selected.
bool IsRowSelected(const ChannelRow& row, std::uint32_t flightConfig) {
    // The comparison must come before the shift, since shifting a 32-bit value by 32 or more is
    // undefined.
    if (row.sensorCode <= kLastSensorBit) return ((flightConfig >> row.sensorCode) & 1U) != 0;
    return row.sensorCode <= kLastComputedCode;
}

// Any nonzero value means the twin table. The reference is to a constant that lives as long as the
// program, so callers may keep it.
const ChannelTable& LoadChannelTable(std::uint8_t useSecondChannelTable) {
    return useSecondChannelTable != 0 ? kTwinEngineTable : kSingleEngineTable;
}

// With flightConfig 0x0C and the single-engine table, bits 2 and 3 bring in E1 and E2, and codes
// 32 to 35 add DIF, CLD, TIME and MARK.
FlightColumns SelectFlightColumns(const ChannelTable& table, std::uint32_t flightConfig) {
    FlightColumns columns;
    // The loop includes the end row, which IsRowSelected refuses.
    for (int i = 0; i <= table.channelCount; ++i) {
        const ChannelRow& row = table.channelTable[static_cast<std::size_t>(i)];
        if (!IsRowSelected(row, flightConfig) || row.csvColumn >= kCsvColumns) continue;
        CsvColumn& column = columns.columnTable[row.csvColumn];
        // Low-byte and high-byte rows of one column both come through here. They agree in code,
        // label and start value, so the second pass changes nothing.
        column.inUse = 255;
        column.kind = row.sensorCode;
        column.notAvailable = 0;
        column.heading = std::string("\"") + row.label + "\"";
        column.value = row.startValue;
        // FF and USD share this code, so one configuration bit brings in both columns and sets the
        // flag.
        if (row.sensorCode == kFuelFlowCode) columns.hasFuelFlow = 255;
    }
    // Must follow the loop: ColumnInUse reads the inUse marks set there, and would otherwise find
    // no column to plan.
    PlanRecordDecoding(table, columns);
    return columns;
}

}  // namespace tarvex

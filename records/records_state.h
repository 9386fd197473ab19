// Run state of flight decoding and CSV writing: channel and column tables, the byte reader,
// the record being read and the sample clock.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvex {

inline constexpr std::size_t kFlightBufferSize = 32700;
inline constexpr std::size_t kFlightBufferCount = 4;
inline constexpr std::uint32_t kFlightBytesHeld = kFlightBufferSize * kFlightBufferCount;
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

struct CsvColumn {
    std::uint8_t inUse = 0;
    std::uint8_t kind = 0;
    std::uint8_t notAvailable = 0;
    std::string heading;
    std::int32_t delta = 0;
    std::int32_t value = 0;
};

struct RecordsState {
    // Channel and column tables.
    std::array<ChannelRow, 71> channelTable{};
    std::uint8_t channelCount = 0;
    // Rows of the loaded table that take part in the spreads (E rows of either side and the
    // spread rows), in table order: the decoder visits only these after applying a record.
    std::array<std::uint8_t, 71> spreadRows{};
    std::uint8_t spreadRowCount = 0;
    std::array<CsvColumn, 51> columnTable{};
    // The decoder's view of the loaded table and the flight's columns, made anew by
    // LoadChannelTable and SelectFlightColumns: for each record position, the column in use
    // that its byte changes (kCsvColumns, a spare entry, when none) and whether it is the low
    // byte (low 1) or the high byte (highWeight 256) of the change; and the spread rows whose
    // column is in use, in table order.
    struct PositionPlan {
        // A position whose byte changes no column in use adds nothing (weight 0) to the spare
        // last entry of the column table, so the decoder need not test for it.
        std::uint8_t column = kCsvColumns;
        std::uint8_t low = 0;
        std::int32_t highWeight = 0;
    };
    std::array<PositionPlan, 64> positionPlan{};
    struct SpreadPlan {
        std::uint8_t column = 0;
        std::uint8_t decodeClass = 0;
    };
    std::array<SpreadPlan, 71> spreadPlan{};
    std::uint8_t spreadPlanCount = 0;
    std::uint8_t hasFuelFlow = 0;

    // Byte reader: the current flight's bytes, held once whatever the number of flights.
    std::array<std::vector<std::uint8_t>, kFlightBufferCount> flightBuffer{};
    std::array<std::uint16_t, 5> bufferLength{};
    std::uint8_t bufferIndex = 0;
    std::uint16_t bufferPos = 0;
    const std::uint8_t* bytePtr = nullptr;
    std::uint8_t xorChecksum = 0;
    std::uint32_t bytesConsumed = 0;
    std::uint8_t endOfFlight = 0;
    std::uint8_t bufferOverrun = 0;

    // The record being read.
    std::uint8_t recordFlags = 0;
    std::uint8_t recordFlagsCopy = 0;
    std::uint8_t repeatCount = 0;
    std::uint8_t valueByteCount = 0;
    std::array<std::uint8_t, 8> presenceMap{};
    std::array<std::uint8_t, 6> signMap{};
    std::array<std::uint8_t, 71> valueBytes{};

    // Sample lines and the CSV header.
    std::uint8_t sampleHour = 0;
    std::uint8_t sampleMinute = 0;
    std::uint8_t sampleSecond = 0;
    std::uint16_t sampleCount = 0;
    std::string outLine;
    std::int32_t csvDurationPos = 0;
    std::string fuelLabel;
    float durationHours = 0.0F;

    // The last sample line; valid while sampleFieldsValid. A repeated line differs from the
    // one before only in its time stamp, which is written over in place. Clearing
    // sampleFieldsValid rebuilds the whole line; a decoded record marks only the columns it
    // changed in staleFields (bit c for column c), whose texts are then written anew at
    // fieldOffset, moving the rest of the line when one's length differs from fieldLength.
    std::string sampleLine;
    bool sampleFieldsValid = false;
    std::uint64_t staleFields = 0;
    std::array<std::uint16_t, 50> fieldOffset{};
    std::array<std::uint16_t, 50> fieldLength{};
};

}  // namespace tarvex

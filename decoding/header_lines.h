// Header lines of a data file: the line checksum, the fields, and the values each record
// letter gives the data file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "decoding/channel_table.h"

namespace tarvex {

inline constexpr int kMaxFlights = 129;
// The longest header line taken, line feed included. The longest line the fields allow (the "A"
// line with eight signed 16-bit limits, check digits, CR and LF) has 63 bytes, and an aircraft
// or a monitor name is a few characters; a longer line is damaged (line noise, or a file that is
// not a data file), so a reader need hold no more of a line than this and one byte more.
inline constexpr std::size_t kMaxHeaderLineLength = 256;

// One header line, checked and split.
struct HeaderLine {
    std::string lineBody;      // what follows the "$"; SplitHeaderFields consumes it
    std::string recordLetter;  // empty for a line without "$"
    std::array<std::string, 8> lineFields{};
    std::uint8_t xorChecksum = 0;  // 0 = passed, 255 = malformed
};

// The values a data file's header lines give. A value stays as it is until a line sets it, so
// one object carried from file to file keeps what a later file does not overwrite; only the
// flight directory starts anew with each file.
struct HeaderValues {
    std::string aircraftId;
    std::array<std::int16_t, 8> alarmLimits{};
    std::uint8_t fuelFlowFormat = 0;
    std::int16_t fuelMain = 0;
    std::int16_t fuelAux = 0;
    std::int16_t fuelKFactor = 0;
    // Chooses the fuel-flow unit label; the first field of the "F" line, as fuelFlowFormat.
    std::uint8_t fuelUnitCode = 0;
    std::uint8_t downloadMonth = 0;
    std::uint8_t downloadDay = 0;
    std::uint8_t downloadYear = 0;
    std::uint8_t downloadHour = 0;
    std::uint8_t downloadMinute = 0;
    std::string monitorModel;
    std::string monitorVersion;
    std::string monitorIdLine;
    std::uint8_t useSecondChannelTable = 0;

    std::uint8_t flightCount = 0;
    std::array<std::uint32_t, kMaxFlights> dirFlightLength{};

    // Empties the flight directory for the next data file.
    void StartDataFile() { flightCount = 0; }
    bool DirectoryFull() const { return flightCount == kMaxFlights; }
    // The channel table the monitor model selects.
    const ChannelTable& Table() const { return LoadChannelTable(useSecondChannelTable); }
};

// Sets lineBody (when the line has a "$"), recordLetter and xorChecksum from the line's bytes. A
// line longer than kMaxHeaderLineLength is malformed (255); its first kMaxHeaderLineLength bytes
// stand for it, so a damaged line still gives what it holds, as a line with a wrong check does.
HeaderLine CheckHeaderLine(std::string_view lineText);
// Fills lineFields 0..7 from lineBody, consuming it.
void SplitHeaderFields(HeaderLine& line);
// Stores the values of the line by its recordLetter (a "D" line adds a flight). A field too
// big for its value leaves the value as it was.
void TakeHeaderValues(const HeaderLine& line, HeaderValues& values);
// monitorIdLine and useSecondChannelTable (model 760) from the monitor model and version.
void NoteMonitorIdentity(HeaderValues& values);
// A header line's whole treatment: checked, split, its values taken, the monitor noted.
HeaderLine TakeHeaderLine(std::string_view lineText, HeaderValues& values);

// The numeric value of a field: decimal text with leading blanks, sign, fraction and exponent;
// 0 when the field does not start with a number.
double NumericFieldValue(std::string_view field);

}  // namespace tarvex

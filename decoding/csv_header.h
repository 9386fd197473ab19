// The seven header lines of a CSV file and its closing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "decoding/byte_sink.h"
#include "decoding/channel_table.h"
#include "decoding/flight_header.h"
#include "decoding/header_lines.h"

namespace tarvex {

// What the header block shows besides the flight's columns.
struct CsvHeaderFields {
    std::string todayText;  // the day the file is written, mm-dd-yyyy
    std::string monitorIdLine;
    std::string aircraftId;
    std::string csvSuffix;  // the suffix of the file's name
    std::uint8_t fuelUnitCode = 0;
};

// The header fields of a data file's values, for a file written on the given day.
CsvHeaderFields CsvHeaderFieldsOf(const HeaderValues& values, int month, int day, int year,
                                  std::string csvSuffix);

// Writes the seven header lines; returns the write position of the duration placeholder.
std::int64_t WriteCsvHeader(ByteSink& sink, const CsvHeaderFields& fields,
                            const FlightHeader& flight, const FlightColumns& columns);
// The flight's duration from its sample count, as the header shows it.
float DurationHours(std::uint16_t sampleCount);
// Writes the duration into the header's placeholder.
void FinishCsvFile(ByteSink& sink, std::int64_t csvDurationPos, std::uint16_t sampleCount);
// The fuel-flow label of a fuel-unit code ("" for a code without one).
std::string FuelUnitText(int fuelUnitCode);
// Hours in the picture "###.##", rounded half up.
std::string DurationPicture(float hours);
// The duration's magnitude in hundredths of an hour, rounded as DurationPicture shows it.
long long DurationHundredths(float hours);

}  // namespace tarvex

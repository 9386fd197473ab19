/*
 * Builds the text at the top of a flight's CSV and later fills in the one value not known at that
 * point, the duration. WriteCsvHeader writes the lines down to the column headings and returns the
 * sink position of a blank placeholder. The caller keeps that position, writes the samples, then
 * passes it to FinishCsvFile with the final sample count. Both calls must get the same sink, since
 * the position means nothing in another.
 */
#include "decoding/csv_header.h"

#include <array>
#include <charconv>
#include <cmath>

#include "decoding/csv_line.h"
#include "decoding/csv_texts.h"

namespace tarvex {

namespace {

constexpr std::array<const char*, 4> kFuelUnitTexts{"     F/F GPH", "     F/F LPH", "     F/F PPH",
                                                    "     F/F KPH"};

void AppendNumber(std::string& out, long long n, int minDigits) {
    // The longest long long takes 20 characters with its sign, so to_chars cannot run out of room.
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, n);
    // Zeros go in ahead of the digits: 7 with minDigits 2 becomes 07, while 123 stays whole.
    for (auto width = result.ptr - digits; width < minDigits; ++width) out.push_back('0');
    out.append(digits, result.ptr);
}

void WriteLine(ByteSink& sink, std::string text) {
    text += kCsvLineEnd;
    sink.Write(text);
}

std::string FlightLineText(const CsvHeaderFields& fields, const FlightHeader& flight) {
    std::string text(kHeaderFlight);
    AppendNumber(text, flight.flightNumber, 1);
    // DateText keeps two digits of each part, so a year 2024 shows as 24 here, unlike the
    // four-digit year in todayText.
    text += fields.csvSuffix + "  " +
            DateText(flight.flightMonth, flight.flightDay, flight.flightYear) + "  " +
            TimeText(flight.flightHour, flight.flightMinute, flight.flightSecond);
    text += kCsvQuote;
    return text;
}

std::string HeadingRow(const FlightColumns& columns) {
    // Column 0 is taken without an inUse test because it heads the time stamp, which every sample
    // line has. The rest follow the same order and inUse test as SampleLineWriter::PlanFields,
    // which keeps headings above their values.
    std::string row = columns.columnTable[0].heading;
    for (int c = 1; c < kCsvColumns; ++c) {
        const CsvColumn& column = columns.columnTable[static_cast<std::size_t>(c)];
        if (column.inUse == 0) continue;
        row += kCsvComma;
        row += column.heading;
    }
    return row;
}

}  // namespace

CsvHeaderFields CsvHeaderFieldsOf(const HeaderValues& values, int month, int day, int year,
                                  std::string csvSuffix) {
    CsvHeaderFields fields;
    AppendNumber(fields.todayText, month, 2);
    fields.todayText.push_back('-');
    AppendNumber(fields.todayText, day, 2);
    fields.todayText.push_back('-');
    AppendNumber(fields.todayText, year, 4);
    fields.monitorIdLine = values.monitorIdLine;
    fields.aircraftId = values.aircraftId;
    fields.csvSuffix = std::move(csvSuffix);
    fields.fuelUnitCode = values.fuelUnitCode;
    return fields;
}

std::string FuelUnitText(int fuelUnitCode) {
    if (fuelUnitCode < 0 || fuelUnitCode >= static_cast<int>(kFuelUnitTexts.size())) return "";
    return kFuelUnitTexts[static_cast<std::size_t>(fuelUnitCode)];
}

long long DurationHundredths(float hours) {
    // Half up on the exact single-precision value: the float times 100 is exact in double.
    double magnitude = std::fabs(static_cast<double>(hours));
    // An exact half goes up: 0.125 hours gives 12.5 + 0.5 = 13. The sign is dropped here and put
    // back by DurationPicture.
    return static_cast<long long>(std::floor(magnitude * 100.0 + 0.5));
}

std::string DurationPicture(float hours) {
    const long long hundredths = DurationHundredths(hours);
    std::string digits;
    if (hours < 0) digits.push_back('-');
    // Splitting the already rounded integer lets a carry reach the whole hours: 1.996 becomes 200
    // hundredths and prints as 2.00, padded to six characters.
    AppendNumber(digits, hundredths / 100, 1);
    digits.push_back('.');
    AppendNumber(digits, hundredths % 100, 2);
    constexpr std::size_t kWidth = 6;
    if (digits.size() < kWidth) digits.insert(0, kWidth - digits.size(), ' ');
    return digits;
}

std::int64_t WriteCsvHeader(ByteSink& sink, const CsvHeaderFields& fields,
                            const FlightHeader& flight, const FlightColumns& columns) {
    WriteLine(sink, std::string(kHeaderProduct) + fields.todayText + std::string(kCsvQuote));
    WriteLine(sink, fields.monitorIdLine);
    WriteLine(sink, std::string(kHeaderAircraft) + CsvFieldText(fields.aircraftId) +
                        std::string(kCsvQuote));
    WriteLine(sink, FlightLineText(fields, flight));
    const std::string fuelUnit = columns.hasFuelFlow != 0 ? FuelUnitText(fields.fuelUnitCode) : "";
    // Two blanks stand in when there is no fuel-flow column or the code has no label.
    const std::string fuelLabel = fuelUnit.empty() ? std::string(2, ' ') : fuelUnit;
    WriteLine(sink, std::string(kHeaderEngDeg) + flight.EngTempUnit() + std::string(kHeaderOatDeg) +
                        flight.OatTempUnit() + fuelLabel + std::string(kCsvQuote));
    // Written without a line end, so that the position taken next falls right after the label.
    sink.Write(kHeaderDuration);
    const std::int64_t csvDurationPos = sink.Position();
    WriteLine(sink, std::string(kHeaderPad) + std::string(kCsvQuote));
    WriteLine(sink, HeadingRow(columns));
    return csvDurationPos;
}

float DurationHours(std::uint16_t sampleCount) {
    // Samples are six seconds apart, so n of them span n - 1 intervals: 901 samples give 5400
    // seconds, or 1.5 hours.
    return static_cast<float>(sampleCount - 1) * 6.0F / 3600.0F;
}

void FinishCsvFile(ByteSink& sink, std::int64_t csvDurationPos, std::uint16_t sampleCount) {
    // Six characters of picture and six of " Hours" fit within the 14 blanks, leaving the closing
    // quote intact.
    sink.WriteAt(csvDurationPos, DurationPicture(DurationHours(sampleCount)) + " Hours");
}

}  // namespace tarvex

/*
 * Writes the lines at the top of a flight's CSV file and later completes and closes that file.
 * Each piece is assembled in ps.outLine and sent by WriteCsvLine. The duration depends on the
 * final sample count, so WriteCsvHeader puts padding in its place and keeps the file position in
 * ps.csvDurationPos. FinishCsvFile moves back there and overwrites the padding, so it must run
 * after the header and the samples.
 */
#include "records/csv_header.h"

#include <array>
#include <charconv>
#include <cmath>

#include "records/csv_line.h"
#include "shell/error_handler.h"
#include "shell/program_state.h"

namespace tarvex {

namespace {

constexpr int kDurationPosition = 4401;
constexpr int kMoveToDuration = 4402;
constexpr int kCloseCsvFile = 4403;

constexpr std::array<const char*, 4> kFuelUnitTexts{"     F/F GPH", "     F/F LPH", "     F/F PPH",
                                                    "     F/F KPH"};

// Pads with zeros on the left up to minDigits: 7 with 2 gives "07", while a longer number stays
// whole.
void AppendNumber(std::string& out, long long n, int minDigits) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, n);
    for (auto width = result.ptr - digits; width < minDigits; ++width) out.push_back('0');
    out.append(digits, result.ptr);
}

void WriteLine(ProgramState& ps, const std::string& text) {
    ps.outLine = text;
    ps.outLine += ps.csvLineEnd;
    WriteCsvLine(ps);
}

std::string TodayText(ProgramState& ps) {
    CalendarDate today = ps.clock().Today();
    std::string text;
    AppendNumber(text, today.month, 2);
    text.push_back('-');
    AppendNumber(text, today.day, 2);
    text.push_back('-');
    AppendNumber(text, today.year, 4);
    return text;
}

std::string FlightLineText(ProgramState& ps) {
    const std::size_t f = ps.flightIndex;
    std::string text = ps.headerFlight;
    AppendNumber(text, ps.flightNumber[f], 1);
    text += ps.csvSuffix + "  " + DateText(ps.flightMonth[f], ps.flightDay[f], ps.flightYear[f]) +
            "  " + TimeText(ps.flightHour[f], ps.flightMinute[f], ps.flightSecond[f]) + ps.csvQuote;
    return text;
}

// The label goes out without a line end, so that the position read next is exactly where the
// duration will start.
void WriteDurationPlaceholder(ProgramState& ps) {
    ps.outLine = ps.headerDuration;
    WriteCsvLine(ps);
    if (ps.csvFileOpen) {
        std::int64_t position = 0;
        if (Succeeded(ps, ps.files().WritePosition(Channel::Csv, position), kDurationPosition)) {
            ps.csvDurationPos = static_cast<std::int32_t>(position);
        }
    }
    WriteLine(ps, ps.headerPad + ps.csvQuote);
}

std::string HeadingRow(const ProgramState& ps) {
    std::string row = ps.columnTable[0].heading;
    for (int c = 1; c < kCsvColumns; ++c) {
        if (ps.columnTable[c].inUse != 0) row += ps.csvComma + ps.columnTable[c].heading;
    }
    return row;
}

}  // namespace

std::string FuelUnitText(int fuelUnitCode) {
    if (fuelUnitCode < 0 || fuelUnitCode >= static_cast<int>(kFuelUnitTexts.size())) return "";
    return kFuelUnitTexts[static_cast<std::size_t>(fuelUnitCode)];
}

long long DurationHundredths(float hours) {
    // Half up on the exact single-precision value: the float times 100 is exact in double.
    double magnitude = std::fabs(static_cast<double>(hours));
    // 0.125 hours gives 12.5, and adding a half and flooring makes it 13. The sign is dropped
    // here; DurationPicture puts it back.
    return static_cast<long long>(std::floor(magnitude * 100.0 + 0.5));
}

std::string DurationPicture(float hours) {
    const long long hundredths = DurationHundredths(hours);
    std::string digits;
    if (hours < 0) digits.push_back('-');
    AppendNumber(digits, hundredths / 100, 1);
    digits.push_back('.');
    AppendNumber(digits, hundredths % 100, 2);
    constexpr std::size_t kWidth = 6;
    // 1.5 hours becomes "  1.50"; 1000 hours or more come out wider than six characters, not cut.
    if (digits.size() < kWidth) digits.insert(0, kWidth - digits.size(), ' ');
    return digits;
}

void WriteCsvHeader(ProgramState& ps) {
    ps.sampleFieldsValid = false;
    WriteLine(ps, ps.headerProduct + TodayText(ps) + ps.csvQuote);
    WriteLine(ps, ps.monitorIdLine);
    WriteLine(ps, ps.headerAircraft + ps.aircraftId + ps.csvQuote);
    WriteLine(ps, FlightLineText(ps));
    std::string fuelUnit = ps.hasFuelFlow != 0 ? FuelUnitText(ps.fuelUnitCode) : "";
    ps.fuelLabel = fuelUnit.empty() ? std::string(2, ' ') : fuelUnit;
    WriteLine(ps, ps.headerEngDeg + ps.engTempUnit + ps.headerOatDeg + ps.oatTempUnit +
                      ps.fuelLabel + ps.csvQuote);
    WriteDurationPlaceholder(ps);
    WriteLine(ps, HeadingRow(ps));
}

void FinishCsvFile(ProgramState& ps) {
    // Samples count as six seconds apart, so 601 of them span 600 intervals, 3600 seconds or 1.00
    // hour. This is set even when no CSV file is open.
    ps.durationHours = static_cast<float>(ps.sampleCount - 1) * 6.0F / 3600.0F;
    if (!ps.csvFileOpen) return;
    ps.sampleFieldsValid = false;
    // Six characters of number and six of " Hours" replace twelve bytes in place, so headerPad
    // must be at least that long to keep the closing quote intact.
    ps.outLine = DurationPicture(ps.durationHours) + " Hours";
    if (Succeeded(ps, ps.files().MoveWritePosition(Channel::Csv, ps.csvDurationPos),
                  kMoveToDuration)) {
        WriteCsvLine(ps);
    }
    Succeeded(ps, ps.files().Close(Channel::Csv), kCloseCsvFile);
    ps.csvFileOpen = false;
}

}  // namespace tarvex

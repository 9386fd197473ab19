#include "records/csv_line.h"

#include <charconv>

#include "shell/error_handler.h"
#include "shell/program_state.h"

namespace tarvex {

namespace {

constexpr int kWriteSampleLine = 4501;
constexpr std::uint16_t kLineLimit = 65000;
constexpr std::uint8_t kKindBattery = 0;
constexpr std::uint8_t kKindFuel = 27;
constexpr std::uint8_t kKindManifold = 30;
constexpr std::uint8_t kKindMark = 35;

// The last two digits of n + 100, as the time and date texts show every number.
void AppendTwoDigits(std::string& out, int n) {
    int last = (n + 100) % 100;
    if (last < 0) last += 100;
    out.push_back(static_cast<char>('0' + last / 10));
    out.push_back(static_cast<char>('0' + last % 10));
}

std::string JoinTwoDigits(int a, int b, int c, char separator) {
    std::string out;
    AppendTwoDigits(out, a);
    out.push_back(separator);
    AppendTwoDigits(out, b);
    out.push_back(separator);
    AppendTwoDigits(out, c);
    return out;
}

void AppendWhole(std::string& out, unsigned long long magnitude) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, magnitude);
    out.append(digits, result.ptr);
}

bool InTenths(const ProgramState& ps, std::uint8_t kind) {
    if (kind == kKindBattery || kind == kKindManifold) return true;
    return kind == kKindFuel && ps.fuelFlowFormat == 0;
}

void AppendField(ProgramState& ps, const CsvColumn& column, std::string& out) {
    if (column.notAvailable != 0) {
        out += ps.csvQuotedNA;
    } else if (column.kind == kKindMark) {
        out += column.value != 0 ? ps.csvQuotedS : ps.csvQuotedEmpty;
    } else {
        AppendDecimal(out, column.value, InTenths(ps, column.kind));
    }
}

// The part of a sample line after its time stamp, line end included; it changes only when a
// record is decoded or the columns are chosen, so repeated lines reuse it.
const std::string& SampleFields(ProgramState& ps) {
    if (!ps.sampleFieldsValid) {
        ps.sampleFields.clear();
        for (int c = 1; c < kCsvColumns; ++c) {
            const CsvColumn& column = ps.columnTable[c];
            if (column.inUse == 0) continue;
            ps.sampleFields += ps.csvComma;
            AppendField(ps, column, ps.sampleFields);
        }
        ps.sampleFields += ps.csvLineEnd;
        ps.sampleFieldsValid = true;
    }
    return ps.sampleFields;
}

void BuildSampleLine(ProgramState& ps) {
    const std::string& fields = SampleFields(ps);
    std::string& line = ps.outLine;
    line.clear();
    line += ps.csvQuote;
    AppendTwoDigits(line, ps.sampleHour);
    line.push_back(':');
    AppendTwoDigits(line, ps.sampleMinute);
    line.push_back(':');
    AppendTwoDigits(line, ps.sampleSecond);
    line += ps.csvQuote;
    line += fields;
}

}  // namespace

void AppendDecimal(std::string& out, long value, bool tenths) {
    // Exact integer digits: the same text as dividing by 10 in floating point and printing up
    // to 15 significant digits, without a locale or a rounding step.
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    if (value < 0) out.push_back('-');
    if (!tenths) {
        AppendWhole(out, magnitude);
        return;
    }
    unsigned long long whole = magnitude / 10;
    unsigned long long tenth = magnitude % 10;
    if (whole != 0 || tenth == 0) AppendWhole(out, whole);
    if (tenth != 0) {
        out.push_back('.');
        out.push_back(static_cast<char>('0' + tenth));
    }
}

void WriteCsvLine(ProgramState& ps) {
    if (!ps.csvFileOpen) return;
    Succeeded(ps, ps.files().Write(Channel::Csv, ps.outLine), kWriteSampleLine);
}

void AdvanceSampleClock(ProgramState& ps) {
    ps.sampleSecond = static_cast<std::uint8_t>(ps.sampleSecond + 6);
    if (ps.sampleSecond > 59) {
        ps.sampleSecond = static_cast<std::uint8_t>(ps.sampleSecond - 60);
        ++ps.sampleMinute;
    }
    if (ps.sampleMinute > 59) {
        ps.sampleMinute = static_cast<std::uint8_t>(ps.sampleMinute - 60);
        ++ps.sampleHour;
    }
    if (ps.sampleHour > 23) ps.sampleHour = static_cast<std::uint8_t>(ps.sampleHour - 24);
}

void WriteSampleLines(ProgramState& ps) {
    do {
        BuildSampleLine(ps);
        WriteCsvLine(ps);
        if (ps.repeatCount != 0) --ps.repeatCount;
        AdvanceSampleClock(ps);
        ++ps.sampleCount;
        if (ps.sampleCount > kLineLimit) {
            ps.endOfFlight = 1;
            ps.repeatCount = 0;
        }
    } while (ps.repeatCount != 0);
}

std::string TimeText(int hour, int minute, int second) {
    return JoinTwoDigits(hour, minute, second, ':');
}

std::string DateText(int first, int second, int third) {
    return JoinTwoDigits(first, second, third, '/');
}

}  // namespace tarvex

#include "records/csv_line.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>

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

// Field texts are built with a write pointer into a buffer sized for the longest line, so a
// line costs no allocation and no call per character.
char* PutText(char* p, const std::string& text) {
    if (text.size() == 1) {
        *p = text[0];  // the comma between fields: no library call for one byte
        return p + 1;
    }
    return std::copy_n(text.data(), text.size(), p);
}

constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int n = 0; n < 100; ++n) {
        pairs[2 * static_cast<std::size_t>(n)] = static_cast<char>('0' + n / 10);
        pairs[2 * static_cast<std::size_t>(n) + 1] = static_cast<char>('0' + n % 10);
    }
    return pairs;
}();

char* PutPair(char* p, unsigned long long n) {
    std::memcpy(p, &kDigitPairs[static_cast<std::size_t>(2 * n)], 2);
    return p + 2;
}

// Column values have at most four digits but for a wild change now and then.
char* PutWhole(char* p, unsigned long long magnitude) {
    if (magnitude < 10) {
        *p = static_cast<char>('0' + magnitude);
        return p + 1;
    }
    if (magnitude < 100) return PutPair(p, magnitude);
    if (magnitude < 1000) {
        *p = static_cast<char>('0' + magnitude / 100);
        return PutPair(p + 1, magnitude % 100);
    }
    if (magnitude < 10000) return PutPair(PutPair(p, magnitude / 100), magnitude % 100);
    return std::to_chars(p, p + 20, magnitude).ptr;
}

char* PutDecimal(char* p, long value, bool tenths) {
    // Exact integer digits: the same text as dividing by 10 in floating point and printing up
    // to 15 significant digits, without a locale or a rounding step.
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    if (value < 0) *p++ = '-';
    if (!tenths) return PutWhole(p, magnitude);
    const unsigned long long whole = magnitude / 10;
    const unsigned long long tenth = magnitude % 10;
    if (whole != 0 || tenth == 0) p = PutWhole(p, whole);
    if (tenth != 0) {
        *p++ = '.';
        *p++ = static_cast<char>('0' + tenth);
    }
    return p;
}

char* PutTwoDigits(char* p, int n) {
    int last = (n + 100) % 100;
    if (last < 0) last += 100;
    *p++ = static_cast<char>('0' + last / 10);
    *p++ = static_cast<char>('0' + last % 10);
    return p;
}

bool InTenths(const ProgramState& ps, std::uint8_t kind) {
    if (kind == kKindBattery || kind == kKindManifold) return true;
    return kind == kKindFuel && ps.fuelFlowFormat == 0;
}

char* PutField(const ProgramState& ps, const CsvColumn& column, char* p) {
    if (column.notAvailable != 0) return PutText(p, ps.csvQuotedNA);
    if (column.kind == kKindMark) {
        return PutText(p, column.value != 0 ? ps.csvQuotedS : ps.csvQuotedEmpty);
    }
    return PutDecimal(p, column.value, InTenths(ps, column.kind));
}

std::size_t LongestField(const ProgramState& ps) {
    constexpr std::size_t kLongestNumber = 21;  // "-" and 20 digits
    return std::max(
        {kLongestNumber, ps.csvQuotedNA.size(), ps.csvQuotedS.size(), ps.csvQuotedEmpty.size()});
}

std::size_t WholeLength(unsigned long long magnitude) {
    std::size_t digits = 1;
    for (; magnitude >= 10; magnitude /= 10) ++digits;
    return digits;
}

// The length of the text PutField makes, known before it is made so that the text can be
// written straight into its place in the line.
std::size_t FieldLength(const ProgramState& ps, const CsvColumn& column) {
    if (column.notAvailable != 0) return ps.csvQuotedNA.size();
    if (column.kind == kKindMark) {
        return (column.value != 0 ? ps.csvQuotedS : ps.csvQuotedEmpty).size();
    }
    const long value = column.value;
    const unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                                   : static_cast<unsigned long long>(value);
    const std::size_t sign = value < 0 ? 1 : 0;
    if (!InTenths(ps, column.kind)) return sign + WholeLength(magnitude);
    const unsigned long long whole = magnitude / 10;
    const bool tenth = magnitude % 10 != 0;
    return sign + (whole != 0 || !tenth ? WholeLength(whole) : 0) + (tenth ? 2 : 0);
}

// Builds the line from every column's value; the time stamp is left for PutTimeStamp.
void BuildSampleLine(ProgramState& ps) {
    std::string& line = ps.sampleLine;
    // Room for the longest line, so that the fields can later change length in place.
    line.resize(2 * ps.csvQuote.size() + 8 + kCsvColumns * (ps.csvComma.size() + LongestField(ps)) +
                ps.csvLineEnd.size());
    char* p = PutText(line.data(), ps.csvQuote) + 8;
    p = PutText(p, ps.csvQuote);
    for (int c = 1; c < kCsvColumns; ++c) {
        const CsvColumn& column = ps.columnTable[c];
        if (column.inUse == 0) continue;
        p = PutText(p, ps.csvComma);
        const auto i = static_cast<std::size_t>(c);
        ps.fieldOffset[i] = static_cast<std::uint16_t>(p - line.data());
        p = PutField(ps, column, p);
        ps.fieldLength[i] = static_cast<std::uint16_t>(p - line.data() - ps.fieldOffset[i]);
    }
    p = PutText(p, ps.csvLineEnd);
    line.resize(static_cast<std::size_t>(p - line.data()));
}

// Writes a column's new text in place of its old one, moving the rest of the line when the
// lengths differ (a CLD of -1 after 3, a BAT of 14 after 13.9).
void ReplaceField(ProgramState& ps, std::size_t c) {
    std::string& line = ps.sampleLine;
    const CsvColumn& column = ps.columnTable[c];
    const std::size_t at = ps.fieldOffset[c];
    const std::size_t oldLength = ps.fieldLength[c];
    const std::size_t newLength = FieldLength(ps, column);
    if (newLength != oldLength) {
        const std::size_t size = line.size();
        const std::size_t tail = size - at - oldLength;
        if (newLength > oldLength) line.resize(size + newLength - oldLength);
        std::memmove(line.data() + at + newLength, line.data() + at + oldLength, tail);
        line.resize(size + newLength - oldLength);
        const auto shift = static_cast<std::uint16_t>(newLength - oldLength);
        for (std::size_t d = c + 1; d < ps.fieldOffset.size(); ++d) {
            ps.fieldOffset[d] = static_cast<std::uint16_t>(ps.fieldOffset[d] + shift);
        }
        ps.fieldLength[c] = static_cast<std::uint16_t>(newLength);
    }
    PutField(ps, column, line.data() + at);
}

void PatchStaleFields(ProgramState& ps) {
    for (std::uint64_t bits = ps.staleFields; bits != 0; bits &= bits - 1) {
        const auto c = static_cast<std::size_t>(std::countr_zero(bits));
        if (c < kCsvColumns && ps.columnTable[c].inUse != 0) ReplaceField(ps, c);
    }
}

// The line of the current values; it changes only when a record is decoded or the columns are
// chosen, so repeated lines reuse it.
void RefreshSampleLine(ProgramState& ps) {
    if (!ps.sampleFieldsValid) {
        BuildSampleLine(ps);
    } else if (ps.staleFields != 0) {
        PatchStaleFields(ps);
    }
    ps.sampleFieldsValid = true;
    ps.staleFields = 0;
}

void PutTimeStamp(ProgramState& ps) {
    char* p = ps.sampleLine.data() + ps.csvQuote.size();
    p = PutTwoDigits(p, ps.sampleHour);
    *p++ = ':';
    p = PutTwoDigits(p, ps.sampleMinute);
    *p++ = ':';
    PutTwoDigits(p, ps.sampleSecond);
}

void WriteSampleLine(ProgramState& ps) {
    RefreshSampleLine(ps);
    PutTimeStamp(ps);
    if (!ps.csvFileOpen) return;
    Succeeded(ps, ps.files().Write(Channel::Csv, ps.sampleLine), kWriteSampleLine);
}

std::string JoinTwoDigits(int a, int b, int c, char separator) {
    std::string out(8, separator);
    PutTwoDigits(out.data(), a);
    PutTwoDigits(out.data() + 3, b);
    PutTwoDigits(out.data() + 6, c);
    return out;
}

}  // namespace

void AppendDecimal(std::string& out, long value, bool tenths) {
    char text[24];
    out.append(text, PutDecimal(text, value, tenths));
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
        WriteSampleLine(ps);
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

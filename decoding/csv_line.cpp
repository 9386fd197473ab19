#include "decoding/csv_line.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <string_view>

#include "decoding/csv_texts.h"

namespace tarvex {

namespace {

constexpr std::uint16_t kLineLimit = 65000;
constexpr std::uint8_t kKindBattery = 0;
constexpr std::uint8_t kKindFuel = 27;
constexpr std::uint8_t kKindManifold = 30;
constexpr std::uint8_t kKindMark = 35;

// Field texts are built with a write pointer into a buffer sized for the longest line, so a
// line costs no allocation and no call per character.
char* PutText(char* p, std::string_view text) {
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

bool InTenths(std::uint8_t kind, std::uint8_t fuelFlowFormat) {
    if (kind == kKindBattery || kind == kKindManifold) return true;
    return kind == kKindFuel && fuelFlowFormat == 0;
}

char* PutField(const CsvColumn& column, std::uint8_t fuelFlowFormat, char* p) {
    if (column.notAvailable != 0) return PutText(p, kCsvQuotedNA);
    if (column.kind == kKindMark) {
        return PutText(p, column.value != 0 ? kCsvQuotedS : kCsvQuotedEmpty);
    }
    return PutDecimal(p, column.value, InTenths(column.kind, fuelFlowFormat));
}

constexpr std::size_t kLongestField =
    std::max({std::size_t{21}, kCsvQuotedNA.size(), kCsvQuotedS.size(), kCsvQuotedEmpty.size()});
// Room for the longest line, so that the fields can later change length in place.
constexpr std::size_t kLongestLine = 2 * kCsvQuote.size() + 8 +
                                     kCsvColumns * (kCsvComma.size() + kLongestField) +
                                     kCsvLineEnd.size();

std::size_t WholeLength(unsigned long long magnitude) {
    std::size_t digits = 1;
    for (; magnitude >= 10; magnitude /= 10) ++digits;
    return digits;
}

// The length of the text PutField makes, known before it is made so that the text can be
// written straight into its place in the line.
std::size_t FieldLength(const CsvColumn& column, std::uint8_t fuelFlowFormat) {
    if (column.notAvailable != 0) return kCsvQuotedNA.size();
    if (column.kind == kKindMark) {
        return (column.value != 0 ? kCsvQuotedS : kCsvQuotedEmpty).size();
    }
    const long value = column.value;
    const unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                                   : static_cast<unsigned long long>(value);
    const std::size_t sign = value < 0 ? 1 : 0;
    if (!InTenths(column.kind, fuelFlowFormat)) return sign + WholeLength(magnitude);
    const unsigned long long whole = magnitude / 10;
    const bool tenth = magnitude % 10 != 0;
    return sign + (whole != 0 || !tenth ? WholeLength(whole) : 0) + (tenth ? 2 : 0);
}

std::string JoinTwoDigits(int a, int b, int c, char separator) {
    std::string out(8, separator);
    PutTwoDigits(out.data(), a);
    PutTwoDigits(out.data() + 3, b);
    PutTwoDigits(out.data() + 6, c);
    return out;
}

}  // namespace

// Builds the line from every column's value; the time stamp is left for PutTimeStamp.
void SampleLineWriter::BuildSampleLine(const FlightColumns& columns) {
    std::string& line = sampleLine_;
    line.resize(kLongestLine);
    char* p = PutText(line.data(), kCsvQuote) + 8;
    p = PutText(p, kCsvQuote);
    for (int c = 1; c < kCsvColumns; ++c) {
        const CsvColumn& column = columns.columnTable[static_cast<std::size_t>(c)];
        if (column.inUse == 0) continue;
        p = PutText(p, kCsvComma);
        const auto i = static_cast<std::size_t>(c);
        fieldOffset_[i] = static_cast<std::uint16_t>(p - line.data());
        p = PutField(column, fuelFlowFormat_, p);
        fieldLength_[i] = static_cast<std::uint16_t>(p - line.data() - fieldOffset_[i]);
    }
    p = PutText(p, kCsvLineEnd);
    line.resize(static_cast<std::size_t>(p - line.data()));
}

// Writes a column's new text in place of its old one, moving the rest of the line when the
// lengths differ (a CLD of -1 after 3, a BAT of 14 after 13.9).
void SampleLineWriter::ReplaceField(const FlightColumns& columns, std::size_t c) {
    std::string& line = sampleLine_;
    const CsvColumn& column = columns.columnTable[c];
    const std::size_t at = fieldOffset_[c];
    const std::size_t oldLength = fieldLength_[c];
    const std::size_t newLength = FieldLength(column, fuelFlowFormat_);
    if (newLength != oldLength) {
        const std::size_t size = line.size();
        const std::size_t tail = size - at - oldLength;
        if (newLength > oldLength) line.resize(size + newLength - oldLength);
        std::memmove(line.data() + at + newLength, line.data() + at + oldLength, tail);
        line.resize(size + newLength - oldLength);
        const auto shift = static_cast<std::uint16_t>(newLength - oldLength);
        for (std::size_t d = c + 1; d < fieldOffset_.size(); ++d) {
            fieldOffset_[d] = static_cast<std::uint16_t>(fieldOffset_[d] + shift);
        }
        fieldLength_[c] = static_cast<std::uint16_t>(newLength);
    }
    PutField(column, fuelFlowFormat_, line.data() + at);
}

// The line of the current values; it changes only when a record is decoded, so repeated lines
// reuse it.
void SampleLineWriter::RefreshSampleLine(const FlightColumns& columns) {
    if (!sampleFieldsValid_) {
        BuildSampleLine(columns);
    } else {
        for (std::uint64_t bits = staleFields; bits != 0; bits &= bits - 1) {
            const auto c = static_cast<std::size_t>(std::countr_zero(bits));
            if (c < kCsvColumns && columns.columnTable[c].inUse != 0) ReplaceField(columns, c);
        }
    }
    sampleFieldsValid_ = true;
    staleFields = 0;
}

void SampleLineWriter::PutTimeStamp() {
    char* p = sampleLine_.data() + kCsvQuote.size();
    p = PutTwoDigits(p, clock_.sampleHour);
    *p++ = ':';
    p = PutTwoDigits(p, clock_.sampleMinute);
    *p++ = ':';
    PutTwoDigits(p, clock_.sampleSecond);
}

void SampleLineWriter::WriteSampleLines(const FlightColumns& columns, std::uint8_t& repeatCount,
                                        ByteSink* sink, FlightObserver& observer) {
    do {
        if (sink != nullptr) {
            RefreshSampleLine(columns);
            PutTimeStamp();
            sink->Write(sampleLine_);
        }
        if (repeatCount != 0) --repeatCount;
        ++sampleCount_;
        observer.OnSample({clock_, sampleCount_, columns});
        AdvanceSampleClock(clock_);
        if (sampleCount_ > kLineLimit) {
            lineLimitPassed_ = true;
            repeatCount = 0;
        }
    } while (repeatCount != 0);
}

void AppendDecimal(std::string& out, long value, bool tenths) {
    char text[24];
    out.append(text, PutDecimal(text, value, tenths));
}

std::string FieldText(const CsvColumn& column, std::uint8_t fuelFlowFormat) {
    char text[kLongestField];
    return std::string(text, PutField(column, fuelFlowFormat, text));
}

void AdvanceSampleClock(SampleClock& clock) {
    clock.sampleSecond = static_cast<std::uint8_t>(clock.sampleSecond + 6);
    if (clock.sampleSecond > 59) {
        clock.sampleSecond = static_cast<std::uint8_t>(clock.sampleSecond - 60);
        ++clock.sampleMinute;
    }
    if (clock.sampleMinute > 59) {
        clock.sampleMinute = static_cast<std::uint8_t>(clock.sampleMinute - 60);
        ++clock.sampleHour;
    }
    if (clock.sampleHour > 23) clock.sampleHour = static_cast<std::uint8_t>(clock.sampleHour - 24);
}

std::string TimeText(int hour, int minute, int second) {
    return JoinTwoDigits(hour, minute, second, ':');
}

std::string DateText(int first, int second, int third) {
    return JoinTwoDigits(first, second, third, '/');
}

}  // namespace tarvex

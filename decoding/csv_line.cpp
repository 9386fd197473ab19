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
    return PutPair(p, static_cast<unsigned long long>(last));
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

// The digit pairs as two-byte words, first digit in the low byte, for building up to four
// digits in one register.
constexpr std::array<std::uint16_t, 100> kPairWords = [] {
    std::array<std::uint16_t, 100> words{};
    for (unsigned n = 0; n < 100; ++n) {
        words[n] = static_cast<std::uint16_t>(('0' + n / 10) | (('0' + n % 10) << 8));
    }
    return words;
}();
static_assert(std::endian::native == std::endian::little, "digit words are stored low byte first");

// A number below 10,000 without a branch on its digits: all four are built, the leading zeros
// shifted out, and four bytes stored; returns the digit count.
[[gnu::always_inline]] inline std::size_t PutBelowTenThousand(char* p, unsigned n) {
    const std::uint32_t word =
        kPairWords[n / 100] | (static_cast<std::uint32_t>(kPairWords[n % 100]) << 16);
    const unsigned digits = 1U + (n >= 10) + (n >= 100) + (n >= 1000);
    const std::uint32_t shown = word >> (8 * (4 - digits));
    std::memcpy(p, &shown, sizeof shown);
    return digits;
}

// PutDecimal's text for the usual values (magnitude below 100,000), with stores of fixed size
// and no branch on the digits: p needs 8 bytes of room. Returns the end of the text, or null
// for a value to be written by PutDecimal.
[[gnu::always_inline]] inline char* PutUsualDecimal(char* p, std::int32_t value, bool tenths) {
    const std::uint32_t negative = value < 0 ? 1U : 0U;
    const std::uint32_t magnitude =
        negative != 0 ? 0U - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    const std::uint32_t limit = tenths ? 100000U : 10000U;
    if (magnitude >= limit) return nullptr;
    *p = '-';
    p += negative;
    const std::uint32_t whole = tenths ? magnitude / 10 : magnitude;
    const std::uint32_t tenth = tenths ? magnitude % 10 : 0;
    // .5 has no 0 before its point; a whole number has no point.
    const std::size_t wholeDigits = PutBelowTenThousand(p, whole);
    p += (whole != 0 || tenth == 0) ? wholeDigits : 0;
    p[0] = '.';
    p[1] = static_cast<char>('0' + tenth);
    return p + (tenth != 0 ? 2 : 0);
}

// How a column's value is written, chosen once per flight.
enum FieldFormat : std::uint8_t { kWhole, kTenths, kMark };

FieldFormat FormatOf(std::uint8_t kind, std::uint8_t fuelFlowFormat) {
    if (kind == kKindMark) return kMark;
    return InTenths(kind, fuelFlowFormat) ? kTenths : kWhole;
}

// The time stamp and its quotes, then the fields, then the line end.
constexpr std::size_t kTimeStampEnd = 2 * kCsvQuote.size() + 8;
// A slot is copied with its length byte: one 16-byte move.
constexpr std::size_t kLineRoom =
    kTimeStampEnd + kCsvColumns * sizeof(SampleLineWriter::FieldSlot) + kCsvLineEnd.size();
static_assert(sizeof(SampleLineWriter::FieldSlot) == 16);

std::string JoinTwoDigits(int a, int b, int c, char separator) {
    std::string out(8, separator);
    PutTwoDigits(out.data(), a);
    PutTwoDigits(out.data() + 3, b);
    PutTwoDigits(out.data() + 6, c);
    return out;
}

}  // namespace

// The columns in use, in order, and how each is written: the same for the whole flight.
void SampleLineWriter::StartColumns(const FlightColumns& columns) {
    inUseCount_ = 0;
    inUseFields_ = 0;
    for (std::size_t c = 1; c < kCsvColumns; ++c) {
        const CsvColumn& column = columns.columnTable[c];
        if (column.inUse == 0) continue;
        inUseOrder_[inUseCount_++] = static_cast<std::uint8_t>(c);
        inUseFields_ |= std::uint64_t{1} << c;
        format_[c] = FormatOf(column.kind, fuelFlowFormat_);
        PutFieldSlot(column, c);
    }
    sampleLine_.assign(kLineRoom, '\0');
    PutText(sampleLine_.data(), kCsvQuote);
    PutText(sampleLine_.data() + kTimeStampEnd - kCsvQuote.size(), kCsvQuote);
    started_ = true;
}

// The usual field, a number below the PutUsualDecimal limit, is made inline in the loop over
// the changed columns; the rest go through PutOtherFieldSlot.
inline void SampleLineWriter::PutFieldSlot(const CsvColumn& column, std::size_t c) {
    FieldSlot& slot = fields_[c];
    if (column.notAvailable == 0 && format_[c] != kMark) {
        char* p = slot.text.data();
        *p = kCsvComma[0];
        if (char* end = PutUsualDecimal(p + 1, column.value, format_[c] == kTenths)) {
            slot.length = static_cast<std::uint8_t>(end - p);
            return;
        }
    }
    PutOtherFieldSlot(column, c);
}

void SampleLineWriter::PutOtherFieldSlot(const CsvColumn& column, std::size_t c) {
    FieldSlot& slot = fields_[c];
    char* p = slot.text.data();
    *p++ = kCsvComma[0];
    p = PutField(column, fuelFlowFormat_, p);
    slot.length = static_cast<std::uint8_t>(p - slot.text.data());
}

// Every slot is copied whole; the next one starts where this one's text ends.
void SampleLineWriter::JoinSampleLine() {
    char* p = sampleLine_.data() + kTimeStampEnd;
    for (std::uint8_t i = 0; i < inUseCount_; ++i) {
        const FieldSlot& slot = fields_[inUseOrder_[i]];
        std::memcpy(p, &slot, sizeof slot);
        p += slot.length;
    }
    p = PutText(p, kCsvLineEnd);
    lineLength_ = static_cast<std::size_t>(p - sampleLine_.data());
}

// The line of the current values; it changes only when a record is decoded, so repeated lines
// reuse it.
void SampleLineWriter::RefreshSampleLine(const FlightColumns& columns) {
    std::uint64_t changed = staleFields & inUseFields_;
    staleFields = 0;
    if (!started_) {
        StartColumns(columns);
    } else if (changed == 0) {
        return;
    }
    for (; changed != 0; changed &= changed - 1) {
        const auto c = static_cast<std::size_t>(std::countr_zero(changed));
        PutFieldSlot(columns.columnTable[c], c);
    }
    JoinSampleLine();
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
            sink->Write(std::string_view(sampleLine_.data(), lineLength_));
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

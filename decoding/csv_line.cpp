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

// Texts are written with a write pointer into room sized for the longest line, so a line costs
// no allocation and no call per character.
char* PutText(char* p, std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

// The digit pairs as two-byte words, first digit in the low byte, for storing two digits at once.
constexpr std::array<std::uint16_t, 100> kPairWords = [] {
    std::array<std::uint16_t, 100> words{};
    for (unsigned n = 0; n < 100; ++n) {
        words[n] = static_cast<std::uint16_t>(('0' + n / 10) | (('0' + n % 10) << 8));
    }
    return words;
}();
static_assert(std::endian::native == std::endian::little, "digit words are stored low byte first");

char* PutPair(char* p, unsigned long long n) {
    std::memcpy(p, &kPairWords[static_cast<std::size_t>(n)], 2);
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

// Any field the general way: marks, not-available marks and values of any size.
char* PutField(const CsvColumn& column, std::uint8_t fuelFlowFormat, char* p) {
    if (column.notAvailable != 0) return PutText(p, kCsvQuotedNA);
    if (column.kind == kKindMark) {
        return PutText(p, column.value != 0 ? kCsvQuotedS : kCsvQuotedEmpty);
    }
    return PutDecimal(p, column.value, InTenths(column.kind, fuelFlowFormat));
}

// The usual fields, of values from -9999 to 9999 (-999.9 to 999.9 in tenths), come ready-made
// from a table: the comma and the text in the low bytes of a word, their length in its top
// byte, so a field is one load and one store of eight bytes.
constexpr std::int32_t kTableReach = 9999;
constexpr std::size_t kTableSize = 2 * kTableReach + 1;
constexpr unsigned kLengthShift = 56;

// The digits of 0 to 9999, first digit in the low byte, each made from the one of a tenth of it
// (so that building the tables stays within what compilers evaluate at compile time).
struct DigitText {
    std::uint32_t text = 0;
    std::uint32_t length = 0;
};
using DigitTexts = std::array<DigitText, kTableReach + 1>;

constexpr DigitTexts MakeDigitTexts() {
    DigitTexts texts{};
    for (std::uint32_t m = 0; m < texts.size(); ++m) {
        const DigitText front = m < 10 ? DigitText{} : texts[m / 10];
        texts[m] = {front.text | (('0' + m % 10) << (8 * front.length)), front.length + 1};
    }
    return texts;
}

constexpr std::uint64_t FieldWord(const DigitTexts& digits, std::int32_t value, bool tenths) {
    std::uint64_t word = static_cast<unsigned char>(kCsvComma[0]);
    unsigned length = 1;
    if (value < 0) word |= std::uint64_t{'-'} << (8 * length++);
    const auto magnitude = static_cast<std::uint32_t>(value < 0 ? -value : value);
    const std::uint32_t whole = tenths ? magnitude / 10 : magnitude;
    const std::uint32_t tenth = tenths ? magnitude % 10 : 0;
    // .5 has no 0 before its point; a whole number has no point.
    if (whole != 0 || tenth == 0) {
        word |= std::uint64_t{digits[whole].text} << (8 * length);
        length += digits[whole].length;
    }
    if (tenth != 0) {
        word |= std::uint64_t{'.' | (('0' + tenth) << 8)} << (8 * length);
        length += 2;
    }
    return word | (std::uint64_t{length} << kLengthShift);
}

using FieldWords = std::array<std::uint64_t, kTableSize>;

constexpr FieldWords MakeFieldWords(bool tenths) {
    const DigitTexts digits = MakeDigitTexts();
    FieldWords words{};
    for (std::size_t i = 0; i < kTableSize; ++i) {
        words[i] = FieldWord(digits, static_cast<std::int32_t>(i) - kTableReach, tenths);
    }
    return words;
}

constexpr FieldWords kWholeWords = MakeFieldWords(false);
constexpr FieldWords kTenthsWords = MakeFieldWords(true);

// The plan of a column: its table, and the reach of the table (none for a mark, which is always
// written the general way).
SampleLineWriter::FieldPlan PlanField(const CsvColumn& column, std::uint8_t fuelFlowFormat) {
    SampleLineWriter::FieldPlan plan;
    plan.column = &column;
    plan.words = InTenths(column.kind, fuelFlowFormat) ? kTenthsWords.data() : kWholeWords.data();
    plan.reach = column.kind == kKindMark ? 0 : kTableSize;
    return plan;
}

// The comma and the field of one column, with no branch on how the column is written: p needs
// kFieldRoom bytes.
[[gnu::always_inline]] inline char* PutPlannedField(char* p,
                                                    const SampleLineWriter::FieldPlan& plan,
                                                    std::uint8_t fuelFlowFormat) {
    const CsvColumn& column = *plan.column;
    const std::uint32_t index =
        static_cast<std::uint32_t>(column.value) + static_cast<std::uint32_t>(kTableReach);
    if ((column.notAvailable | static_cast<unsigned>(index >= plan.reach)) != 0) {
        *p = kCsvComma[0];
        return PutField(column, fuelFlowFormat, p + 1);
    }
    const std::uint64_t word = plan.words[index];
    std::memcpy(p, &word, sizeof word);
    return p + (word >> kLengthShift);
}

// The longest field: a comma and "-214748364.8", or a table word's eight bytes.
constexpr std::size_t kFieldRoom = 16;
// The time stamp and its quotes.
constexpr std::size_t kTimeStampEnd = 2 * kCsvQuote.size() + 8;
static_assert(kCsvQuote.size() == 1, "the time stamp is written byte by byte");

std::string JoinTwoDigits(int a, int b, int c, char separator) {
    std::string out(8, separator);
    PutTwoDigits(out.data(), a);
    PutTwoDigits(out.data() + 3, b);
    PutTwoDigits(out.data() + 6, c);
    return out;
}

}  // namespace

// The columns in use, in order, and how each is written: the same for the whole flight.
void SampleLineWriter::PlanFields(const FlightColumns& columns) {
    fieldCount_ = 0;
    for (std::size_t c = 1; c < kCsvColumns; ++c) {
        const CsvColumn& column = columns.columnTable[c];
        if (column.inUse != 0) fields_[fieldCount_++] = PlanField(column, fuelFlowFormat_);
    }
    lineRoom_ = kTimeStampEnd + fieldCount_ * kFieldRoom + kCsvLineEnd.size();
    plannedFor_ = &columns;
}

char* SampleLineWriter::PutFields(char* p) const {
    const std::uint8_t fuelFlowFormat = fuelFlowFormat_;  // not read again after each store
    const FieldPlan* end = fields_.data() + fieldCount_;
    for (const FieldPlan* plan = fields_.data(); plan != end; ++plan) {
        p = PutPlannedField(p, *plan, fuelFlowFormat);
    }
    return PutText(p, kCsvLineEnd);
}

// The clock's fields are bytes: their last two digits come from one table, without a division.
using ClockPairs = std::array<std::uint16_t, 256>;

constexpr ClockPairs MakeClockPairs() {
    ClockPairs pairs{};
    for (std::size_t n = 0; n != pairs.size(); ++n) pairs[n] = kPairWords[n % 100];
    return pairs;
}

constexpr ClockPairs kClockPairs = MakeClockPairs();

void SampleLineWriter::PutTimeStamp(char* line) const {
    line[0] = kCsvQuote[0];
    std::memcpy(line + 1, &kClockPairs[clock_.sampleHour], 2);
    line[3] = ':';
    std::memcpy(line + 4, &kClockPairs[clock_.sampleMinute], 2);
    line[6] = ':';
    std::memcpy(line + 7, &kClockPairs[clock_.sampleSecond], 2);
    line[9] = kCsvQuote[0];
}

// A line of the same values as the one before is that line's copy, while the sink still holds
// it just before its room; any other line is formatted afresh. Returns the line's end.
char* SampleLineWriter::PutLine(const FlightColumns& columns, ByteSink& sink, SampleValues values) {
    if (plannedFor_ != &columns) PlanFields(columns);
    char* line = sink.Room(lineRoom_);
    const bool copy = values == SampleValues::AsBefore && lastLength_ != 0 && line == lastEnd_ &&
                      static_cast<std::size_t>(line - sink.TakenStart()) >= lastLength_;
    char* end =
        copy ? static_cast<char*>(std::memcpy(line, line - lastLength_, lastLength_)) + lastLength_
             : PutFields(line + kTimeStampEnd);
    PutTimeStamp(line);
    lastLength_ = static_cast<std::size_t>(end - line);
    lastEnd_ = end;
    return end;
}

void SampleLineWriter::WriteSampleLines(const FlightColumns& columns, std::uint8_t& repeatCount,
                                        ByteSink* sink, FlightObserver& observer,
                                        SampleValues values) {
    do {
        if (sink != nullptr) {
            sink->Commit(PutLine(columns, *sink, values));
            values = SampleValues::AsBefore;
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

#include "decoding/flight_decoder.h"

#include <array>
#include <bit>
#include <cstring>

namespace tarvex {

bool FlightDecoder::ReadHeader() {
    try {
        header_ = ReadFlightHeader(reader_);
    } catch (const FlightAbandoned&) {
        return false;
    }
    return true;
}

void FlightDecoder::SelectColumns(const ChannelTable& table, std::uint8_t fuelFlowFormat) {
    columns_ = SelectFlightColumns(table, header_.flightConfig);
    lines_ = SampleLineWriter({header_.flightHour, header_.flightMinute, header_.flightSecond},
                              fuelFlowFormat);
}

FlightProgress FlightDecoder::Progress() const {
    return {lines_.SampleCount(), reader_.BytesConsumed(), reader_.FlightLength()};
}

namespace {

// The longest record: flags, copy, repeat count, 8 presence and 6 sign bytes, 64 values and the
// check byte.
constexpr std::size_t kLongestRecord = 3 + 8 + 6 + 64 + 1;

// The bytewise XOR of count (at most 64) bytes, from 64 readable ones, as a word still to be
// folded: eight words with the bytes past count masked off, so the loop has no exit that
// depends on the record.
std::uint64_t XorOfBytes(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t folded = 0;
    for (std::size_t w = 0; w < 8; ++w) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + 8 * w, sizeof word);
        const std::size_t left = count > 8 * w ? count - 8 * w : 0;
        const std::uint64_t mask =
            left >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * left)) - 1;
        folded ^= word & mask;
    }
    return folded;
}

// The set bits of a word, by adding neighbouring counts in place (no library call where the
// processor has no instruction for it).
unsigned BitCount(std::uint64_t word) {
    word -= (word >> 1) & 0x5555555555555555U;
    word = (word & 0x3333333333333333U) + ((word >> 2) & 0x3333333333333333U);
    word = (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0FU;
    return static_cast<unsigned>((word * 0x0101010101010101U) >> 56);
}

std::uint8_t XorOfWord(std::uint64_t word) {
    word ^= word >> 32;
    word ^= word >> 16;
    word ^= word >> 8;
    return static_cast<std::uint8_t>(word);
}

// Only groups 0 to 5 have a sign byte.
constexpr std::uint8_t kSignedGroups = 0x3F;

}  // namespace

// A record with more bytes after it than the longest record has cannot end the flight, so it
// is read from the flight's bytes in one go: one bounds check for the record, not one a byte,
// and its maps spread out to their groups without a loop over them.
bool FlightDecoder::ReadRecordAtOnce() {
    const std::span<const std::uint8_t> ahead = reader_.BytesBeforeLast();
    if (ahead.size() < kLongestRecord) return false;
    const std::uint8_t* p = ahead.data();
    const std::uint8_t flags = p[0];
    record_.recordFlags = flags;
    record_.recordFlagsCopy = p[1];
    record_.repeatCount = p[2];
    constexpr std::size_t kFirstMap = 3;
    const std::size_t signsAt = kFirstMap + kBitCounts[flags];
    const std::size_t at = signsAt + kBitCounts[flags & kSignedGroups];
    // Stored whole (the signs as four and two bytes, as the decoder reads them back), so that
    // reading them back is not held up waiting for single-byte stores.
    const std::uint64_t presence = SpreadMapBytes(p + kFirstMap, flags);
    const std::uint64_t signs = SpreadMapBytes(p + signsAt, flags & kSignedGroups);
    std::memcpy(record_.presenceMap.data(), &presence, record_.presenceMap.size());
    const auto signsLow = static_cast<std::uint32_t>(signs);
    const auto signsHigh = static_cast<std::uint16_t>(signs >> 32);
    std::memcpy(record_.signMap.data(), &signsLow, sizeof signsLow);
    std::memcpy(record_.signMap.data() + sizeof signsLow, &signsHigh, sizeof signsHigh);
    const unsigned count = BitCount(presence);
    record_.valueByteCount = static_cast<std::uint8_t>(count);
    std::memcpy(record_.valueBytes.data(), p + at, 64);
    const std::uint8_t check = static_cast<std::uint8_t>(
        p[0] ^ p[1] ^ p[2] ^ XorOfWord(presence ^ signs ^ XorOfBytes(p + at, count)) ^
        p[at + count]);
    reader_.StartCheckValue();
    reader_.Consume(at + count + 1, check);
    return true;
}

void FlightDecoder::ReadRecord() {
    if (ReadRecordAtOnce()) return;
    reader_.StartCheckValue();
    record_.recordFlags = reader_.TakeCurrentByte(kFlagByte);
    record_.recordFlagsCopy = reader_.TakeCurrentByte(kFlagByte);
    record_.repeatCount = reader_.Current();
    ReadRecordMaps(reader_, record_);
    for (int i = 0; i < record_.valueByteCount; ++i) {
        record_.valueBytes[static_cast<std::size_t>(i)] = reader_.TakeCurrentByte(kValueByte);
    }
    reader_.TakeFlightByte(kCheckByte);
}

// A record that failed its check writes nothing; one that passed first repeats the previous
// sample as often as it says, then writes its own.
void FlightDecoder::ApplyRecord(ByteSink* csv, FlightObserver& observer) {
    if (reader_.XorChecksum() != 0) {
        observer.OnBadRecord();
        return;
    }
    if (record_.repeatCount != 0) {
        lines_.WriteSampleLines(columns_, record_.repeatCount, csv, observer,
                                SampleValues::AsBefore);
    }
    record_.repeatCount = 1;
    DecodeRecord(record_, columns_);
    lines_.WriteSampleLines(columns_, record_.repeatCount, csv, observer);
}

namespace {

// After the record loop: bytes left mean that the line limit ended it.
FlightEnd FlightEndAfterRecords(ByteEnd end) {
    switch (end) {
        case ByteEnd::Going:
            return FlightEnd::LineLimit;
        case ByteEnd::AtCheckByte:
            return FlightEnd::Ended;
        case ByteEnd::InsideRecord:
            return FlightEnd::CutShort;
        case ByteEnd::BuffersOverrun:
            return FlightEnd::Overrun;
    }
    return FlightEnd::CutShort;
}

}  // namespace

FlightEnd FlightDecoder::DecodeRecords(ByteSink* csv, FlightObserver& observer) {
    try {
        do {
            ReadRecord();
            ApplyRecord(csv, observer);
            observer.OnRecordDone(Progress());
        } while (reader_.End() == ByteEnd::Going && !lines_.LineLimitPassed());
    } catch (const FlightAbandoned&) {
        // The reader's end tells why.
    }
    return FlightEndAfterRecords(reader_.End());
}

}  // namespace tarvex

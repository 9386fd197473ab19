/*
 * Turns a flight's start data and wanted column values into data file bytes while keeping a model
 * of what the decoder holds. Encode plans each column's steps against the held values, then for
 * each step builds a record, writes its bytes and applies the same step to the model. Records
 * carry differences, so their order matters and none may be dropped.
 */
#include "generator/flight_encoder.h"

#include <algorithm>
#include <cstdlib>
#include <span>

#include "decoding/channel_table.h"

namespace tarvex::sample {

namespace {

// The arrays in the class have this many elements and the loops index them up to it, so both must
// change together.
constexpr int kColumns = 50;
constexpr std::uint8_t kNoPosition = 255;
constexpr std::int64_t kOneByteLimit = 255;
constexpr std::int64_t kTwoByteLimit = 65535;

std::span<const ChannelRow> TableOf(bool twinEngine) {
    if (twinEngine) return kTwinEngineChannels;
    return kSingleEngineChannels;
}

bool IsLowByteRow(const ChannelRow& row) {
    return row.decodeClass <= 19 || row.decodeClass == 26;
}
bool IsHighByteRow(const ChannelRow& row) {
    return row.decodeClass == 20 || row.decodeClass == 21;
}

void PutWord(std::string& out, unsigned word) {
    out.push_back(static_cast<char>((word >> 8) & 0xFF));
    out.push_back(static_cast<char>(word & 0xFF));
}

char XorOf(const std::string& bytes) {
    unsigned char x = 0;
    for (char c : bytes) x ^= static_cast<unsigned char>(c);
    return static_cast<char>(x);
}

// The steps that take a change from 0 to diff within a channel's byte limit.
void SplitChange(std::int64_t diff, std::int64_t limit, std::vector<std::int32_t>& steps) {
    while (diff != 0) {
        // A change of 600 under a limit of 255 gives 255, 255 and 90; -300 gives -255 and -45. A
        // zero change gives no step.
        std::int64_t step = std::clamp(diff, -limit, limit);
        steps.push_back(static_cast<std::int32_t>(step));
        diff -= step;
    }
}

}  // namespace

std::string HeaderLine(std::string_view body) {
    unsigned char x = 0;
    for (char c : body) x ^= static_cast<unsigned char>(c);
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string line = "$";
    line.append(body);
    line.push_back('*');
    line.push_back(kHex[x >> 4]);
    line.push_back(kHex[x & 15]);
    line.append("\r\n");
    return line;
}

std::string FlightHeaderBytes(const FlightStart& start) {
    std::string out;
    PutWord(out, start.flightNumber);
    // The sensor word goes out low half first, though each half is written high byte first.
    PutWord(out, start.config & 0xFFFFU);
    PutWord(out, start.config >> 16);
    out.push_back('\0');
    out.push_back(static_cast<char>(start.unitByte));
    PutWord(out, 0);
    // Seven bits of year, four of month, five of day: year 3, month 3, day 15 packs to 1536 + 96 +
    // 15 = 1647.
    PutWord(out, static_cast<unsigned>((start.year & 127) << 9 | (start.month & 15) << 5 |
                                       (start.day & 31)));
    // Five bits hold the seconds in units of two, so 31 is stored as 15 and stands for 30.
    PutWord(out, static_cast<unsigned>((start.hour & 31) << 11 | (start.minute & 63) << 5 |
                                       ((start.second / 2) & 31)));
    out.push_back(XorOf(out));
    return out;
}

std::string RecordBytes(const RawRecord& record) {
    std::uint8_t flags = 0;
    for (int g = 0; g < 8; ++g) {
        bool hasSign = g < 6 && record.sign[static_cast<std::size_t>(g)] != 0;
        if (record.presence[static_cast<std::size_t>(g)] != 0 || hasSign) flags |= 1U << g;
    }
    std::string out;
    out.push_back(static_cast<char>(flags));
    out.push_back(static_cast<char>(record.flagsCopyOverride.value_or(flags)));
    out.push_back(static_cast<char>(record.repeatCount));
    for (int g = 0; g < 8; ++g) {
        if ((flags >> g) & 1U) out.push_back(static_cast<char>(record.presence[g]));
    }
    // A flagged group writes its sign byte even when that is zero, since no other bit tells a
    // reader whether it is there.
    for (int g = 0; g < 6; ++g) {
        if ((flags >> g) & 1U) out.push_back(static_cast<char>(record.sign[g]));
    }
    for (std::uint8_t v : record.values) out.push_back(static_cast<char>(v));
    out.push_back(XorOf(out));
    return out;
}

SampleEncoder::SampleEncoder(bool twinEngine, std::uint32_t config)
    : twinEngine_(twinEngine), config_(config) {
    lowRow_.fill(-1);
    highRow_.fill(-1);
    std::span<const ChannelRow> rows = TableOf(twinEngine_);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ChannelRow& row = rows[i];
        if (row.csvColumn >= kColumns || !IsRowSelected(row, config_)) continue;
        // Set before the position test, so a column whose row has no map position still counts as
        // in use; without a low-byte row it is never planned or sent.
        inUse_[row.csvColumn] = true;
        values_[row.csvColumn] = row.startValue;
        if (row.mapByte == kNoPosition) continue;
        if (IsLowByteRow(row)) lowRow_[row.csvColumn] = static_cast<int>(i);
        if (IsHighByteRow(row)) highRow_[row.csvColumn] = static_cast<int>(i);
    }
    RefreshCurrent();
}

// Per column, the changes to send, one per record; 0 is the not-available marker.
std::vector<std::vector<std::int32_t>> SampleEncoder::PlanChanges(const Columns& wanted) const {
    std::vector<std::vector<std::int32_t>> plan(kColumns);
    for (std::size_t c = 0; c < kColumns; ++c) {
        if (!inUse_[c] || lowRow_[c] < 0) continue;
        if (!wanted[c]) {
            if (!markedNotAvailable_[c]) plan[c].push_back(0);
            continue;
        }
        // The held value survives a mark, so the difference holds for marked columns too. 64 bits
        // keep the subtraction from overflowing.
        std::int64_t diff = static_cast<std::int64_t>(*wanted[c]) - values_[c];
        if (markedNotAvailable_[c] && diff == 0) {
            // SplitChange would give no step for a zero difference and the mark would stay. With
            // 300 held, the column goes to 301 and back to 300.
            plan[c] = {1, -1};
            continue;
        }
        SplitChange(diff, highRow_[c] >= 0 ? kTwoByteLimit : kOneByteLimit, plan[c]);
    }
    return plan;
}

RawRecord SampleEncoder::BuildRecord(const std::vector<std::vector<std::int32_t>>& plan,
                                     std::size_t step) const {
    RawRecord record;
    std::span<const ChannelRow> rows = TableOf(twinEngine_);
    // Value bytes are pushed in table order but belong in position order, so the table must list
    // its rows by position.
    for (const ChannelRow& row : rows) {
        if (row.mapByte == kNoPosition || row.csvColumn >= kColumns) continue;
        const std::vector<std::int32_t>& steps = plan[row.csvColumn];
        if (step >= steps.size()) continue;
        std::int64_t magnitude = std::llabs(steps[step]);
        const auto bit = static_cast<std::uint8_t>(1U << row.mapBit);
        // The sign goes with the low byte, and the high byte is sent only for magnitudes above
        // 255: -300 sends 44 with the sign bit, then 1 from the high row, while -200 sends the low
        // row alone.
        if (IsLowByteRow(row)) {
            record.presence[row.mapByte] |= bit;
            if (steps[step] < 0) record.sign[row.mapByte] |= bit;
            record.values.push_back(static_cast<std::uint8_t>(magnitude & 0xFF));
        } else if (IsHighByteRow(row) && magnitude > kOneByteLimit) {
            record.presence[row.mapByte] |= bit;
            record.values.push_back(static_cast<std::uint8_t>(magnitude >> 8));
        }
    }
    return record;
}

void SampleEncoder::ApplyStep(const std::vector<std::vector<std::int32_t>>& plan,
                              std::size_t step) {
    for (std::size_t c = 0; c < kColumns; ++c) {
        if (step >= plan[c].size()) continue;
        std::int32_t change = plan[c][step];
        // A zero step sets the mark and leaves the value alone; any other step clears the mark.
        markedNotAvailable_[c] = change == 0;
        values_[c] += change;
    }
    ComputeSpreads();
}

// The decoder's spread: highest minus lowest E value of a side, over the channels in use and
// available, starting from 9999 and -40, and 0 unless positive.
void SampleEncoder::ComputeSpreads() {
    std::array<std::int32_t, 2> low{9999, 9999};
    std::array<std::int32_t, 2> high{-40, -40};
    for (const ChannelRow& row : TableOf(twinEngine_)) {
        if (row.csvColumn >= kColumns || !inUse_[row.csvColumn]) continue;
        if (row.decodeClass <= 1 && !markedNotAvailable_[row.csvColumn]) {
            low[row.decodeClass] = std::min(low[row.decodeClass], values_[row.csvColumn]);
            high[row.decodeClass] = std::max(high[row.decodeClass], values_[row.csvColumn]);
        } else if (row.decodeClass == 22 || row.decodeClass == 23) {
            // Taken in the same pass, so a side's E rows must precede its spread row. With no
            // channel available, -40 - 9999 = -10039 becomes 0.
            std::size_t side = row.decodeClass - 22U;
            values_[row.csvColumn] = std::max(high[side] - low[side], 0);
        }
    }
}

void SampleEncoder::RefreshCurrent() {
    for (std::size_t c = 0; c < kColumns; ++c) {
        if (inUse_[c] && !markedNotAvailable_[c]) {
            current_[c] = values_[c];
        } else {
            current_[c].reset();
        }
    }
}

std::string SampleEncoder::Encode(const Columns& wanted, std::uint8_t repeatCount) {
    std::vector<std::vector<std::int32_t>> plan = PlanChanges(wanted);
    // Starting from 1 gives a record even when nothing changes: two zero flag bytes, the repeat
    // count and the check byte.
    std::size_t steps = 1;
    for (const auto& changes : plan) steps = std::max(steps, changes.size());
    std::string out;
    for (std::size_t step = 0; step < steps; ++step) {
        RawRecord record = BuildRecord(plan, step);
        // The repeats concern the sample before this call; a count on a later record would repeat
        // a part-way value.
        record.repeatCount = step == 0 ? repeatCount : 0;
        out += RecordBytes(record);
        ApplyStep(plan, step);
    }
    RefreshCurrent();
    lastRecordCount_ = static_cast<int>(steps);
    return out;
}

}  // namespace tarvex::sample

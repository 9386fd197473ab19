// Reading a data file back by its layout rules alone, without the program's own procedures,
// so that the generator is checked against the format and not against itself.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex::testing {

// A line that breaks the form keeps these defaults: no letter, no fields and a failed checksum.
struct WalkedLine {
    std::string letter;
    std::vector<std::string> fields;
    bool checksumPasses = false;
};

struct WalkedRecord {
    std::uint8_t flags = 0, flagsCopy = 0, repeatCount = 0;
    std::array<std::uint8_t, 8> presence{};
    std::array<std::uint8_t, 6> sign{};
    // One byte for each bit set in presence, in the order they are stored.
    std::vector<std::uint8_t> values;
    std::uint8_t xorOfAllBytes = 0;
};

struct WalkedFlight {
    std::string block;
    std::vector<WalkedRecord> records;
    bool recordsFillBlock = false;  // the last record ends on the block's last byte
};

struct WalkedFile {
    std::vector<WalkedLine> header;  // up to and including the "L" line
    std::vector<WalkedFlight> flights;
    // Empty when nothing is left behind the last block.
    std::optional<WalkedLine> closing;
    bool endsAfterClosing = false;
};

// Lower-case digits give -1 too, so a checksum written with them fails.
inline int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "$" letter fields "*" two upper-case hex digits of the XOR of the bytes between, CR LF.
inline WalkedLine WalkLine(std::string_view line) {
    WalkedLine walked;
    std::size_t star = line.find('*');
    // The length is tested before substr, which throws when it starts past the end. In "$Z,1*47"
    // with its CR LF the star is at 4 and the size is 9, exactly star + 5.
    if (line.empty() || line[0] != '$' || star == std::string_view::npos ||
        line.size() < star + 5 || line.substr(star + 3) != "\r\n") {
        return walked;
    }
    std::string_view body = line.substr(1, star - 1);
    walked.letter = std::string(body.substr(0, 1));
    std::uint8_t sum = 0;
    for (char c : body) sum ^= static_cast<std::uint8_t>(c);
    int high = HexDigit(line[star + 1]), low = HexDigit(line[star + 2]);
    walked.checksumPasses = high >= 0 && low >= 0 && sum == high * 16 + low;
    std::size_t comma = body.find(',');
    while (comma != std::string_view::npos) {
        std::size_t next = body.find(',', comma + 1);
        // For the last field next is npos, which makes the count very large, and substr then stops
        // at the end of the body. "D,1,13" gives 1 and 13.
        walked.fields.emplace_back(body.substr(comma + 1, next - comma - 1));
        comma = next;
    }
    return walked;
}

inline std::size_t RecordLength(const WalkedRecord& r) {
    // The 4 are the flags, their copy, the repeat count and the check byte. Each flag bit adds a
    // presence byte and, for groups 0 to 5, a sign byte: flags 0x41 with 3 values give 4 + 3 + 2 +
    // 1 = 10.
    std::size_t length = 4 + r.values.size();
    for (int g = 0; g < 8; ++g) length += (r.flags >> g & 1) + (g < 6 ? (r.flags >> g & 1) : 0);
    return length;
}

// Walks the records after the 15-byte flight header; stops at the first that would run past
// the block's end.
inline std::vector<WalkedRecord> WalkRecords(std::string_view block, bool& fillsBlock) {
    std::vector<WalkedRecord> records;
    std::size_t at = 15;
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(block[i]); };
    while (at + 3 <= block.size()) {
        WalkedRecord r;
        std::size_t p = at;
        r.flags = byte(p++);
        r.flagsCopy = byte(p++);
        r.repeatCount = byte(p++);
        int valueCount = 0;
        for (int g = 0; g < 8 && p < block.size(); ++g) {
            if (r.flags >> g & 1) r.presence[g] = byte(p++);
            // A group without its flag keeps presence 0 and so adds no values.
            valueCount += __builtin_popcount(r.presence[g]);
        }
        for (int g = 0; g < 6 && p < block.size(); ++g) {
            if (r.flags >> g & 1) r.sign[g] = byte(p++);
        }
        // Values and check byte must fit before they are read. Leaving here keeps at on the start
        // of the unfinished record, so fillsBlock becomes false.
        if (p + valueCount + 1 > block.size()) break;
        for (int k = 0; k < valueCount; ++k) r.values.push_back(byte(p++));
        ++p;  // the check byte
        // Taking in the check byte makes the result 0 for a sound record.
        for (std::size_t i = at; i < p; ++i) r.xorOfAllBytes ^= byte(i);
        records.push_back(r);
        at = p;
    }
    // Also true for a block that is just a header, so a caller who needs records has to ask for
    // them separately.
    fillsBlock = at == block.size();
    return records;
}

inline std::size_t LineEnd(std::string_view file, std::size_t from) {
    std::size_t lf = file.find('\n', from);
    return lf == std::string_view::npos ? file.size() : lf + 1;
}

inline WalkedFile WalkDataFile(std::string_view file) {
    WalkedFile walked;
    std::size_t at = 0;
    // Ends at the "L" line, behind which binary blocks begin. A file without one is read as header
    // lines to its end.
    while (at < file.size()) {
        std::size_t end = LineEnd(file, at);
        walked.header.push_back(WalkLine(file.substr(at, end - at)));
        at = end;
        if (walked.header.back().letter == "L") break;
    }
    for (const WalkedLine& line : walked.header) {
        if (line.letter != "D" || line.fields.size() < 2) continue;
        std::size_t length = 2 * std::stoul(line.fields[1]);
        WalkedFlight flight;
        // If the file ends inside the last block, the block comes out shorter, at moves past the
        // end and closing stays empty.
        flight.block = std::string(file.substr(at, length));
        flight.records = WalkRecords(flight.block, flight.recordsFillBlock);
        walked.flights.push_back(std::move(flight));
        at += length;
    }
    if (at < file.size()) {
        std::size_t end = LineEnd(file, at);
        walked.closing = WalkLine(file.substr(at, end - at));
        walked.endsAfterClosing = end == file.size();
    }
    return walked;
}

}  // namespace tarvex::testing

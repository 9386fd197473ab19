// Encoding data files: header lines with their check digits, flight headers and compressed
// records. Used by the sample-data generator, the tests, the benchmarks and the fuzz seeds.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex::sample {

// "$" + body + "*" + two upper-case hex digits of the XOR of body + "\r\n".
std::string HeaderLine(std::string_view body);

struct FlightStart {
    std::uint16_t flightNumber = 1;
    std::uint32_t config = 0;          // sensor bits; bit 28 = engine temperatures in Fahrenheit
    std::uint8_t unitByte = 32;        // bit 5 = outside air in Fahrenheit
    int month = 1, day = 1, year = 0;  // year 0..127
    int hour = 0, minute = 0, second = 0;  // second rounded down to even
};

// The 15 header bytes, check byte included.
std::string FlightHeaderBytes(const FlightStart& start);

// One record as it stands in the data: the presence and sign maps and the value bytes in
// position order. The flag byte (and its copy) follow from the groups that have map bytes.
struct RawRecord {
    std::uint8_t repeatCount = 0;
    std::array<std::uint8_t, 8> presence{};
    std::array<std::uint8_t, 6> sign{};
    std::vector<std::uint8_t> values;
    std::optional<std::uint8_t> flagsCopyOverride;  // a copy that differs from the flags
};

// The record's bytes, check byte included.
std::string RecordBytes(const RawRecord& record);

// Turns absolute column values into records for one channel table, remembering the values
// the decoder will hold. A column value of nullopt is sent as the not-available marker.
//
// A record carries a change of at most 255 for a one-byte channel and 65,535 for a two-byte
// one, so a bigger change is split over several records, each of which the decoder writes as a
// line of its own: the intermediate lines show the channel part of the way there. A channel
// marked not available can only leave the mark by a non-zero change, so bringing it back at the
// value it held before the mark takes two records (+1, then -1).
class SampleEncoder {
  public:
    using Columns = std::array<std::optional<std::int32_t>, 50>;

    // twinEngine selects the twin-engine channel table; config is the flight's sensor word.
    SampleEncoder(bool twinEngine, std::uint32_t config);

    // The values the decoder holds (before the first record: the start values of the columns),
    // the spread columns as the decoder computes them; nullopt for a column not in use or
    // marked not available.
    const Columns& Current() const { return current_; }
    // Whether the flight shows the column.
    bool InUse(int column) const { return inUse_[static_cast<std::size_t>(column)]; }
    // A record that makes the decoder hold `wanted` after repeating the previous sample
    // repeatCount times. Changes too large for a channel's bytes are split over records:
    // the result may hold several records, the repeat count on the first. Values of columns
    // that are not in use or are computed (TIME, the spreads) are ignored.
    std::string Encode(const Columns& wanted, std::uint8_t repeatCount = 0);
    // How many records the last Encode produced (each one writes a sample line).
    int LastRecordCount() const { return lastRecordCount_; }

  private:
    std::vector<std::vector<std::int32_t>> PlanChanges(const Columns& wanted) const;
    RawRecord BuildRecord(const std::vector<std::vector<std::int32_t>>& plan,
                          std::size_t step) const;
    void ApplyStep(const std::vector<std::vector<std::int32_t>>& plan, std::size_t step);
    void ComputeSpreads();
    void RefreshCurrent();

    bool twinEngine_;
    std::uint32_t config_;
    Columns current_{};
    std::array<bool, 50> markedNotAvailable_{};
    std::array<std::int32_t, 50> values_{};
    std::array<bool, 50> inUse_{};
    std::array<int, 50> lowRow_{};   // row index of the column's low byte, -1 when none
    std::array<int, 50> highRow_{};  // row index of its high byte, -1 when one-byte
    int lastRecordCount_ = 0;
};

}  // namespace tarvex::sample

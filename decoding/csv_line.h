// Sample lines of a CSV file, the sample clock and the time and date texts.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "decoding/byte_sink.h"
#include "decoding/channel_table.h"
#include "decoding/flight_observer.h"

namespace tarvex {

// The sample lines of one flight: the clock, the count and the line last written. Each column
// in use keeps its field text (with the comma before it) in a slot of fixed size, so a line is
// put together by copying whole slots; a decoded record marks the columns it changed in
// staleFields (bit c for column c), and only their texts are made anew. A repeated line differs
// from the one before only in its time stamp, which is written over in place.
class SampleLineWriter {
  public:
    SampleLineWriter(SampleClock start, std::uint8_t fuelFlowFormat)
        : clock_(start), fuelFlowFormat_(fuelFlowFormat) {}

    // Writes repeatCount lines (at least one) of the current values to sink (none when sink is
    // null) and tells observer of each; stops at the line limit. Leaves repeatCount 0.
    void WriteSampleLines(const FlightColumns& columns, std::uint8_t& repeatCount, ByteSink* sink,
                          FlightObserver& observer);

    std::uint16_t SampleCount() const { return sampleCount_; }
    // The line limit has been passed: the flight ends after the current record.
    bool LineLimitPassed() const { return lineLimitPassed_; }

    std::uint64_t staleFields = 0;

    // A column's field text: a comma and the value as the line shows it (at most 13 bytes).
    struct FieldSlot {
        std::array<char, 15> text{};
        std::uint8_t length = 0;
    };

  private:
    void StartColumns(const FlightColumns& columns);
    void RefreshSampleLine(const FlightColumns& columns);
    void PutFieldSlot(const CsvColumn& column, std::size_t c);
    void PutOtherFieldSlot(const CsvColumn& column, std::size_t c);
    void JoinSampleLine();
    void PutTimeStamp();

    SampleClock clock_;
    std::uint8_t fuelFlowFormat_;
    std::uint16_t sampleCount_ = 0;
    bool lineLimitPassed_ = false;
    bool started_ = false;
    std::uint64_t inUseFields_ = 0;  // bit c: column c is in use
    std::array<std::uint8_t, kCsvColumns> inUseOrder_{};
    std::uint8_t inUseCount_ = 0;
    std::array<std::uint8_t, kCsvColumns> format_{};  // how each column's value is written
    std::array<FieldSlot, kCsvColumns> fields_{};
    std::string sampleLine_;
    std::size_t lineLength_ = 0;
};

void AdvanceSampleClock(SampleClock& clock);
std::string TimeText(int hour, int minute, int second);
std::string DateText(int first, int second, int third);
// Appends a column value as the CSV shows it (14.1, .5, -20, 295 ...): value / 10 when tenths.
void AppendDecimal(std::string& out, long value, bool tenths);
// The field text of a column as a sample line shows it.
std::string FieldText(const CsvColumn& column, std::uint8_t fuelFlowFormat);

}  // namespace tarvex

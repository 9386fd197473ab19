// Sample lines of a CSV file, the sample clock and the time and date texts.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "decoding/byte_sink.h"
#include "decoding/channel_table.h"
#include "decoding/flight_observer.h"

namespace tarvex {

// Whether the values of the lines to write may differ from those of the line written last.
enum class SampleValues : std::uint8_t {
    Changed,   // a record was decoded since (or nothing was written yet)
    AsBefore,  // repeats of the line before
};

// The sample lines of one flight: the clock, the count and where the line last written is. A
// line is formatted straight into the sink's room; how each column's value is written (whole,
// tenths, the general way) is planned once per flight. A repeated line differs from the one
// before only in its time stamp, so it is copied from the sink's bytes when they still hold
// it, and its time stamp written over.
class SampleLineWriter {
  public:
    SampleLineWriter(SampleClock start, std::uint8_t fuelFlowFormat)
        : clock_(start), fuelFlowFormat_(fuelFlowFormat) {}

    // Writes repeatCount lines (at least one) of the current values to sink (none when sink is
    // null) and tells observer of each; stops at the line limit. Leaves repeatCount 0. The
    // lines are planned for the columns object first given, whose columns in use and kinds stay
    // those of the flight (another object is planned anew).
    void WriteSampleLines(const FlightColumns& columns, std::uint8_t& repeatCount, ByteSink* sink,
                          FlightObserver& observer, SampleValues values = SampleValues::Changed);

    std::uint16_t SampleCount() const { return sampleCount_; }
    // The line limit has been passed: the flight ends after the current record.
    bool LineLimitPassed() const { return lineLimitPassed_; }

    // How one column in use is written: a value from -9999 to 9999 as words (the field texts of
    // the column's kind) give it when its index there is below reach, anything else (always for
    // a mark, whose reach is 0) the general way.
    struct FieldPlan {
        const CsvColumn* column = nullptr;
        const std::uint64_t* words = nullptr;
        std::uint32_t reach = 0;
    };

  private:
    void PlanFields(const FlightColumns& columns);
    char* PutFields(char* p) const;
    char* PutLine(const FlightColumns& columns, ByteSink& sink, SampleValues values);
    void PutTimeStamp(char* line) const;

    SampleClock clock_;
    std::uint8_t fuelFlowFormat_;
    std::uint16_t sampleCount_ = 0;
    bool lineLimitPassed_ = false;
    std::uint8_t fieldCount_ = 0;
    std::size_t lineRoom_ = 0;
    // Planned for the columns at plannedFor_ (the decoder's, for the whole flight).
    const FlightColumns* plannedFor_ = nullptr;
    std::array<FieldPlan, kCsvColumns> fields_{};
    const char* lastEnd_ = nullptr;  // the end of the line written last, in the sink's bytes
    std::size_t lastLength_ = 0;     // its length (0: none yet)
};

void AdvanceSampleClock(SampleClock& clock);
std::string TimeText(int hour, int minute, int second);
std::string DateText(int first, int second, int third);

}  // namespace tarvex

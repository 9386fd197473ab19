// The rows a de-compress run shows: the data file's summary, each flight's progress row with its
// record check messages, the overrun message and the closing fuel line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/error_handler.h"
#include "decoding/flight_decoder.h"
#include "decoding/header_lines.h"
#include "platform/console.h"

namespace tarvex {

// The texts of the progress row depend only on the duration's hundredths and the percentage;
// their key is remembered from record to record: the duration's part changes only with the
// line count and the percentage only at byte counts known ahead, so most records need neither
// the float rounding nor a division.
class ProgressKeys {
  public:
    long long KeyOf(const FlightProgress& progress);

  private:
    void TakePercent(std::uint64_t consumed);

    std::uint32_t length_ = 0;
    std::uint16_t samples_ = 0;
    long long durationKey_ = -1;
    std::uint8_t percentDone_ = 0;
    std::uint64_t percentFrom_ = 0;
    std::uint64_t percentTo_ = 0;
};

// The flight's progress row and the record check messages. The row is written when its texts
// change and after a message has moved the cursor to a new row; a write of the same texts at
// the same place would change nothing. Each dropped record counts in badCheckValues.
class ProgressRow final : public FlightObserver {
  public:
    ProgressRow(Console& console, FailureHandler& failures, std::uint64_t& badCheckValues)
        : console_(console), failures_(failures), badCheckValues_(badCheckValues) {}

    void Start(const FlightHeader& h, const std::string& csvFileName);
    void OnBadRecord() override;
    void OnRecordDone(const FlightProgress& progress) override;

  private:
    Console& console_;
    FailureHandler& failures_;
    std::uint64_t& badCheckValues_;
    ProgressKeys keys_;
    long long key_ = -1;
    bool rowMoved_ = false;
    std::string durationText_;
    std::string percentText_;
};

// What a flight decoded ahead of its turn will show: the dropped records, in order, and the
// last progress report before each of them and before the end. The reports between would only
// flash by while its turn writes the screen in one go: the row's texts only grow, so the last
// ones cover them, and the row jumps to where the worker got. Replayed on a ProgressRow in the
// flight's turn, they leave the screen as the flight decoded in its turn leaves it.
struct RowEvent {
    FlightProgress progress;
    bool badRecord = false;
};

class RowRecorder final : public FlightObserver {
  public:
    explicit RowRecorder(std::vector<RowEvent>& events) : events_(events) {}

    void OnBadRecord() override { events_.push_back({{}, true}); }
    void OnRecordDone(const FlightProgress& progress) override;

  private:
    std::vector<RowEvent>& events_;
};

void ReplayRows(const std::vector<RowEvent>& events, ProgressRow& row);

// The aircraft, the download's date and time, the alarm labels and the alarm limits.
void ShowSummary(Console& console, const HeaderValues& values);
// The message of a flight longer than its four buffers, on a line of its own.
void ShowOverrun(Console& console);
// The fuel units and tank settings, shown after a run whose last flight had fuel flow.
std::string FuelSettingsLine(const HeaderValues& values);

}  // namespace tarvex

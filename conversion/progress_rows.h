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

// Where the progress row's texts next change. Within a flight the line count and the byte count
// only grow; the duration's text changes with the first, the percentage with the second. The
// count at which each text next changes is worked out when it changes, so that a record which
// reaches neither costs two integer compares and no float work.
//
// The first line count after sampleCount at which the duration shows other hundredths (or
// another sign): at most 65,536, one past the largest count.
std::uint32_t NextDurationChange(std::uint16_t sampleCount);
// The percentage of a flight of flightLength bytes (more than 0) that consumed bytes are, and
// the first byte count at which it is another.
std::uint8_t PercentDone(std::uint32_t consumed, std::uint32_t flightLength);
std::uint32_t NextPercentChange(std::uint32_t consumed, std::uint32_t flightLength);

// The flight's progress row and the record check messages. The row is written when its texts
// change and after a message has moved the cursor to a new row; a write of the same texts at
// the same place would change nothing. Each dropped record counts in badCheckValues. A row not
// shown (the batch converter printing no rows) makes no texts and writes nothing: it only
// counts and reports the dropped records.
class ProgressRow final : public FlightObserver {
  public:
    ProgressRow(Console& console, FailureHandler& failures, std::uint64_t& badCheckValues,
                bool shown = true)
        : console_(console),
          failures_(failures),
          badCheckValues_(badCheckValues),
          shown_(shown),
          nextSamples_(shown ? 0 : kNever),
          nextBytes_(shown ? 0 : kNever) {}

    void Start(const FlightHeader& h, const std::string& csvFileName);
    void OnBadRecord() override;
    void OnRecordDone(const FlightProgress& progress) override {
        if (progress.sampleCount < nextSamples_ && progress.bytesConsumed < nextBytes_) return;
        ShowProgress(progress);
    }

  private:
    static constexpr std::uint32_t kNever = 0xFFFFFFFF;
    void ShowProgress(const FlightProgress& progress);

    Console& console_;
    FailureHandler& failures_;
    std::uint64_t& badCheckValues_;
    bool shown_;
    // The counts at which a text changes; a count of 0 writes the row at the next record.
    std::uint32_t nextSamples_;
    std::uint32_t nextBytes_;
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
    // keepProgress false: the row is not shown, so only the dropped records are kept.
    RowRecorder(std::vector<RowEvent>& events, bool keepProgress)
        : events_(events), keepProgress_(keepProgress) {}

    void OnBadRecord() override { events_.push_back({{}, true}); }
    void OnRecordDone(const FlightProgress& progress) override;

  private:
    std::vector<RowEvent>& events_;
    bool keepProgress_;
};

void ReplayRows(const std::vector<RowEvent>& events, ProgressRow& row);

// The aircraft, the download's date and time, the alarm labels and the alarm limits.
void ShowSummary(Console& console, const HeaderValues& values);
// The message of a flight longer than its four buffers, on a line of its own.
void ShowOverrun(Console& console);
// The fuel units and tank settings, shown after a run whose last flight had fuel flow.
std::string FuelSettingsLine(const HeaderValues& values);

}  // namespace tarvex

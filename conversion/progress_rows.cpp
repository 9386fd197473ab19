#include "conversion/progress_rows.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "decoding/csv_header.h"
#include "decoding/csv_line.h"
#include "platform/failure_codes.h"

namespace tarvex {

namespace {

constexpr std::array<std::string_view, 8> kAlarmLabels = {" Vhi  ", "Vlo  ", "DIF",   "  Chi",
                                                          "  CLD",  "  Thi", "  Ohi", "  Olo"};
constexpr std::array<std::string_view, 4> kFuelUnitLabels = {"GPH ", "LPH ", "PPH ", "KPH "};

// Progress row columns.
constexpr int kFileNameColumn = 13;
constexpr int kDateColumn = 25;
constexpr int kTimeColumn = 34;
constexpr int kDurationColumn = 44;
constexpr int kPercentColumn = 57;

// The screen's duration mask "##.##": the CSV picture "###.##" without its first position, or,
// for a duration that needs it, the whole number marked with "%" as an overflowing mask shows.
std::string ScreenDuration(float hours) {
    std::string picture = DurationPicture(hours);
    if (picture.front() == ' ') return picture.substr(1);
    return "%" + picture;
}

// The duration text depends only on the hundredths the picture rounds to and on the sign.
long long DurationKey(std::uint32_t sampleCount) {
    const float hours = DurationHours(static_cast<std::uint16_t>(sampleCount));
    return DurationHundredths(hours) * 2 + (hours < 0 ? 1 : 0);
}

constexpr std::uint32_t kSampleCountEnd = 65536;

}  // namespace

// A line is 6 seconds, a hundredth of an hour 6 lines: the hundredths shown at line count s
// round (s - 1) / 6, so they next change near s = 6 k + 4. The float rounding may move that by
// a line; the keys on both sides of the guess settle it.
std::uint32_t NextDurationChange(std::uint16_t sampleCount) {
    const long long key = DurationKey(sampleCount);
    const std::uint32_t first = std::uint32_t{sampleCount} + 1;
    const auto hundredths = static_cast<std::uint32_t>(key / 2);
    std::uint32_t next = std::clamp<std::uint32_t>(6 * hundredths + 4, first, kSampleCountEnd);
    while (next > first && DurationKey(next - 1) != key) --next;
    while (next < kSampleCountEnd && DurationKey(next) == key) ++next;
    return next;
}

// The percentage q = (200 c + L) / (2 L) is another from c = ceil(L (2q + 1) / 200) on.
std::uint8_t PercentDone(std::uint32_t consumed, std::uint32_t flightLength) {
    const std::uint64_t length = flightLength;
    return static_cast<std::uint8_t>((200 * std::uint64_t{consumed} + length) / (2 * length));
}

std::uint32_t NextPercentChange(std::uint32_t consumed, std::uint32_t flightLength) {
    const std::uint64_t length = flightLength;
    const std::uint64_t q = PercentDone(consumed, flightLength);
    return static_cast<std::uint32_t>((length * (2 * q + 1) + 199) / 200);
}

void ProgressRow::Start(const FlightHeader& h, const std::string& csvFileName) {
    if (!shown_) return;
    const int row = console_.CursorRow();
    console_.Write("Flt#" + PrintedNumber(h.flightNumber) + "- ");
    console_.MoveCursor(row, kFileNameColumn);
    console_.Write(csvFileName);
    console_.MoveCursor(row, kDateColumn);
    console_.Write(DateText(h.flightMonth, h.flightDay, h.flightYear));
    console_.MoveCursor(row, kTimeColumn);
    console_.Write(TimeText(h.flightHour, h.flightMinute, h.flightSecond));
}

void ProgressRow::OnBadRecord() {
    ++badCheckValues_;
    failures_.HandleError(failure::kBadRecordCrc, kNoLocation);
    // The message moved the cursor to a new row: the next record writes the row there.
    if (shown_) nextBytes_ = 0;
}

void ProgressRow::ShowProgress(const FlightProgress& progress) {
    if (progress.sampleCount >= nextSamples_) {
        durationText_ = ScreenDuration(DurationHours(progress.sampleCount)) + " Hours";
        nextSamples_ = NextDurationChange(progress.sampleCount);
    }
    if (progress.bytesConsumed >= nextBytes_) {
        percentText_ = PrintedNumber(PercentDone(progress.bytesConsumed, progress.flightLength));
        nextBytes_ = NextPercentChange(progress.bytesConsumed, progress.flightLength);
    }
    const int row = console_.CursorRow();
    console_.MoveCursor(row, kDurationColumn);
    console_.Write(durationText_);
    console_.MoveCursor(row, kPercentColumn);
    console_.Write(percentText_);
}

void RowRecorder::OnRecordDone(const FlightProgress& progress) {
    if (!keepProgress_) return;
    if (events_.empty() || events_.back().badRecord) {
        events_.push_back({progress, false});
    } else {
        events_.back().progress = progress;
    }
}

void ReplayRows(const std::vector<RowEvent>& events, ProgressRow& row) {
    for (const RowEvent& event : events) {
        if (event.badRecord) {
            row.OnBadRecord();
        } else {
            row.OnRecordDone(event.progress);
        }
    }
}

void ShowSummary(Console& console, const HeaderValues& values) {
    console.Write(values.aircraftId);
    console.NextPrintZone();
    console.WriteLine(DateText(values.downloadMonth, values.downloadDay, values.downloadYear) +
                      " " + TimeText(values.downloadHour, values.downloadMinute, 0));
    std::string labels;
    for (auto label : kAlarmLabels) labels += label;
    console.WriteLine(labels);
    std::string limits;
    for (auto limit : values.alarmLimits) limits += PrintedNumber(limit);
    console.WriteLine(limits);
}

void ShowOverrun(Console& console) {
    if (console.CursorColumn() != 1) console.WriteLine();
    console.WriteLine("FltOverrunErr");
}

std::string FuelSettingsLine(const HeaderValues& values) {
    std::string line;
    if (values.fuelUnitCode < kFuelUnitLabels.size()) line = kFuelUnitLabels[values.fuelUnitCode];
    line += "  MAIN=" + PrintedNumber(values.fuelMain) + "  AUX=" + PrintedNumber(values.fuelAux) +
            "  KF=" + PrintedNumber(values.fuelKFactor);
    return line;
}

}  // namespace tarvex

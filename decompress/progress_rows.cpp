/*
 * Writes the console texts of a run: the summary, a progress row per flight and the fuel line. A
 * finished record is reduced to a key made of its rounded duration and percentage, and the row is
 * rewritten only when that key changes or a bad record came before. Rows can also be recorded as
 * events and replayed later through the same row code.
 */
#include "decompress/progress_rows.h"

#include <array>
#include <string_view>

#include "decoding/csv_header.h"
#include "decoding/csv_line.h"
#include "platform/failure_codes.h"

namespace tarvex {

namespace {

// The labels are joined without a separator, so their own blanks set the spacing.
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
long long DurationKey(float hours) {
    // Doubling leaves the lowest bit for the sign: 1.25 hours gives 125 hundredths and the key
    // 250.
    return DurationHundredths(hours) * 2 + (hours < 0 ? 1 : 0);
}

}  // namespace

long long ProgressKeys::KeyOf(const FlightProgress& progress) {
    if (progress.flightLength != length_) {
        length_ = progress.flightLength;
        // An empty range makes the test below fail for whatever count comes next, so the
        // percentage is worked out for the new length.
        percentTo_ = 0;
        samples_ = 0;
    }
    if (progress.sampleCount != samples_ || durationKey_ < 0) {
        samples_ = progress.sampleCount;
        durationKey_ = DurationKey(DurationHours(progress.sampleCount));
    }
    const std::uint64_t consumed = progress.bytesConsumed;
    if (consumed < percentFrom_ || consumed >= percentTo_) TakePercent(consumed);
    // The percentage is below 256 and fills the low part: duration key 250 at 51 percent gives
    // 64051. OnRecordDone takes the two apart again.
    return durationKey_ * 256 + percentDone_;
}

// The percentage q = (200 c + L) / (2 L) holds for c from ceil(L (2q - 1) / 200) up to before
// ceil(L (2q + 1) / 200).
void ProgressKeys::TakePercent(std::uint64_t consumed) {
    const std::uint64_t length = length_;
    const std::uint64_t q = (200 * consumed + length) / (2 * length);
    percentDone_ = static_cast<std::uint8_t>(q);
    // Adding 199 rounds the division by 200 up. At q = 0 the unsigned 2q - 1 would wrap round, so
    // the range starts at 0 directly.
    percentFrom_ = q == 0 ? 0 : (length * (2 * q - 1) + 199) / 200;
    percentTo_ = (length * (2 * q + 1) + 199) / 200;
}

void ProgressRow::Start(const FlightHeader& h, const std::string& csvFileName) {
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
    failures_.HandleError(failure::kBadRecordCrc, 0);
    // Makes the next finished record write its texts again at the cursor's row, even when its key
    // is unchanged.
    rowMoved_ = true;
}

void ProgressRow::OnRecordDone(const FlightProgress& progress) {
    const long long key = keys_.KeyOf(progress);
    if (key == key_ && !rowMoved_) return;
    rowMoved_ = false;
    const float hours = DurationHours(progress.sampleCount);
    // A negative key_ forces both texts to be built; otherwise only the part that changed is, and
    // the other is written from its stored text.
    if (key / 256 != key_ / 256 || key_ < 0) durationText_ = ScreenDuration(hours) + " Hours";
    if (key % 256 != key_ % 256 || key_ < 0) {
        percentText_ = PrintedNumber(static_cast<std::uint8_t>(key % 256));
    }
    key_ = key;
    const int row = console_.CursorRow();
    console_.MoveCursor(row, kDurationColumn);
    console_.Write(durationText_);
    console_.MoveCursor(row, kPercentColumn);
    console_.Write(percentText_);
}

// Successive good records collapse into the latest one, as each would overwrite the same texts.
// Good, good, bad, good is kept as three events, so the bad record holds its place between the
// rows.
void RowRecorder::OnRecordDone(const FlightProgress& progress) {
    if (events_.empty() || events_.back().badRecord) {
        events_.push_back({progress, false});
    } else {
        events_.back().progress = progress;
    }
}

// Bad records are counted and passed to the failure handler here, in their recorded order.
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
    // Ends a partly written row first, so that the message starts on its own.
    if (console.CursorColumn() != 1) console.WriteLine();
    console.WriteLine("FltOverrunErr");
}

std::string FuelSettingsLine(const HeaderValues& values) {
    std::string line;
    // A code of 4 or more has no label, and the line then starts with the blanks before MAIN.
    if (values.fuelUnitCode < kFuelUnitLabels.size()) line = kFuelUnitLabels[values.fuelUnitCode];
    line += "  MAIN=" + PrintedNumber(values.fuelMain) + "  AUX=" + PrintedNumber(values.fuelAux) +
            "  KF=" + PrintedNumber(values.fuelKFactor);
    return line;
}

}  // namespace tarvex

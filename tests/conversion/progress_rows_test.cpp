#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/error_handler.h"
#include "common/title.h"
#include "decoding/csv_header.h"
#include "conversion/progress_rows.h"
#include "doubles/console_memory.h"
#include "doubles/files_memory.h"

namespace tarvex {
namespace {

constexpr std::uint32_t kSampleCountEnd = 65536;

// The duration as the CSV file and the screen show it, worked out anew for the count.
std::string DurationShown(std::uint32_t sampleCount) {
    return DurationPicture(DurationHours(static_cast<std::uint16_t>(sampleCount)));
}

// For every line count, the first larger count whose duration text is another, found by
// looking at every count as a run that works the text out for each record does.
TEST(ProgressThresholds, TheDurationChangesExactlyWhereItsTextDoes) {
    std::vector<std::uint32_t> expected(kSampleCountEnd, kSampleCountEnd);
    for (std::uint32_t s = kSampleCountEnd - 1; s-- > 0;) {
        expected[s] = DurationShown(s) != DurationShown(s + 1) ? s + 1 : expected[s + 1];
    }
    for (std::uint32_t s = 0; s < kSampleCountEnd; ++s) {
        ASSERT_EQ(NextDurationChange(static_cast<std::uint16_t>(s)), expected[s])
            << "at line count " << s << " (" << DurationShown(s) << ")";
    }
}

TEST(ProgressThresholds, ThePercentageChangesExactlyWhereItsValueDoes) {
    for (std::uint32_t length : {1U, 2U, 3U, 199U, 200U, 201U, 401U, 6001U, 130800U, 131071U}) {
        std::uint32_t next = length + 1;
        for (std::uint32_t c = length + 1; c-- > 0;) {
            if (c < length && PercentDone(c + 1, length) != PercentDone(c, length)) next = c + 1;
            const std::uint32_t threshold = NextPercentChange(c, length);
            // Past the flight's end the value stays at 100 for good.
            ASSERT_EQ(std::min(threshold, length + 1), next) << "length " << length << " at " << c;
        }
        EXPECT_EQ(PercentDone(0, length), 0) << length;
        EXPECT_EQ(PercentDone(length, length), 100) << length;
    }
}

struct RowFixture {
    MemoryConsole console;
    MemoryFileSystem files;
    FailureHandler failures{console, files, nullptr, kLayoutRows};
    std::uint64_t badCheckValues = 0;
};

FlightHeader HeaderOf(std::uint16_t flightNumber) {
    FlightHeader h;
    h.flightNumber = flightNumber;
    h.flightMonth = 3;
    h.flightDay = 15;
    h.flightYear = 99;
    return h;
}

// Where the row's texts stand on its row, from column 44 on, after they were written there.
void WriteTexts(std::string& shown, std::uint32_t sampleCount, std::uint8_t percent) {
    const std::string picture = DurationShown(sampleCount);
    const std::string duration = (picture[0] == ' ' ? picture.substr(1) : "%" + picture) + " Hours";
    const std::string percentText = PrintedNumber(percent);
    shown.replace(0, duration.size(), duration);
    shown.replace(57 - 44, percentText.size(), percentText);
}

std::string WithoutTrailingBlanks(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// A flight of every line count a flight can have, one record a line and one bad record on the
// way: after every record the row shows the texts of that record's counts.
TEST(ProgressRow, ShowsTheTextsOfEveryRecordAsItComes) {
    RowFixture f;
    ProgressRow row(f.console, f.failures, f.badCheckValues);
    row.Start(HeaderOf(12), "F00012.CSV");
    constexpr std::uint32_t kLength = 4 * kSampleCountEnd + 1000;
    constexpr std::uint32_t kBadAt = 40001;  // changes neither text
    int shownOn = 1;
    std::string shown(kScreenColumns - 43, ' ');
    for (std::uint32_t s = 0; s < kSampleCountEnd; ++s) {
        const FlightProgress progress{static_cast<std::uint16_t>(s), 4 * s + 15, kLength};
        if (s == kBadAt) {
            row.OnBadRecord();
            shownOn = f.console.CursorRow();
            shown.assign(shown.size(), ' ');
        }
        row.OnRecordDone(progress);
        WriteTexts(shown, s, PercentDone(progress.bytesConsumed, kLength));
        ASSERT_EQ(f.console.RowText(shownOn).substr(43), WithoutTrailingBlanks(shown))
            << "at line count " << s;
    }
    EXPECT_EQ(f.badCheckValues, 1U);
    EXPECT_GT(shownOn, 1);
}

// The batch converter printing no rows: the row is neither made nor written, the dropped
// records are still counted and reported.
TEST(ProgressRow, ARowNotShownWritesNothingButCountsTheDroppedRecords) {
    RowFixture f;
    ProgressRow row(f.console, f.failures, f.badCheckValues, false);
    row.Start(HeaderOf(12), "F00012.CSV");
    row.OnRecordDone({1, 30, 100});
    row.OnBadRecord();
    row.OnRecordDone({1, 60, 100});
    row.OnRecordDone({9, 100, 100});
    EXPECT_EQ(f.badCheckValues, 1U);
    const std::string message = "ERROR - Bad Record CRC";
    EXPECT_EQ(f.console.lineLog, std::vector<std::string>{message});
    for (int r = 1; r <= kScreenRows; ++r) {
        EXPECT_EQ(f.console.RowText(r), r == 1 ? message : "") << r;
    }
}

}  // namespace
}  // namespace tarvex

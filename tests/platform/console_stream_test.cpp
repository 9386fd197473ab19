/*
 * Drives StreamConsole with the cursor moves and writes of a screen program and compares the rows
 * its callback receives. In these tests a row is passed on as text once the cursor goes on to the
 * next one, and the first row after a Clear is held back. Key waits are answered without input,
 * and RowAsUtf8, tested alone, turns screen bytes into terminal text.
 */
#include "platform/console_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex {
namespace {

struct Captured {
    std::vector<std::string> rows;
    // The callback keeps this object's address, so a Captured must stay where it was made.
    StreamConsole console{[this](std::string_view row) { rows.emplace_back(row); }};
};

TEST(StreamConsole, PassesOnFinishedRowsButNotTheTitleAfterEachClear) {
    Captured c;
    c.console.Clear();
    c.console.WriteLine("title");
    c.console.Write("Flt# 1 - ");
    // Columns 10 to 12 are skipped and must come out as blanks.
    c.console.MoveCursor(c.console.CursorRow(), 13);
    c.console.Write("F00001.CSV   ");
    c.console.MoveCursor(c.console.CursorRow(), 44);
    c.console.Write(" 0.10 Hours");  // rewritten in place, as the progress row is
    c.console.MoveCursor(c.console.CursorRow(), 44);
    c.console.Write(" 0.20 Hours");
    c.console.WriteLine();
    c.console.Clear();
    c.console.WriteLine("second title");
    c.console.WriteLine("after");
    const std::vector<std::string> expected = {
        "Flt# 1 -    F00001.CSV" + std::string(21, ' ') + " 0.20 Hours", "after"};
    EXPECT_EQ(c.rows, expected);
    EXPECT_EQ(c.console.RowsEmitted(), 2);
}

TEST(StreamConsole, RowThatOverflowsItsPrintZonesIsPassedOn) {
    Captured c;
    c.console.WriteLine("title");
    c.console.MoveCursor(c.console.CursorRow(), 70);
    c.console.Write("x");
    // The x in column 70 leaves the cursor at 71, in the last zone, so the next zone is on a new
    // row.
    c.console.NextPrintZone();
    EXPECT_EQ(c.rows, std::vector<std::string>{std::string(69, ' ') + "x"});
}

TEST(StreamConsole, AnswersEveryKeyWaitAtOnceWithEnter) {
    Captured c;
    EXPECT_EQ(c.console.ReadKeyCode(0), 13);
    EXPECT_EQ(c.console.ReadKeyCode(100000), 13);
    EXPECT_EQ(c.console.KeyWaits(), 2);
}

TEST(RowAsUtf8, ShowsScreenBytesAsTheirGlyphs) {
    struct Case {
        std::string screen;
        std::string utf8;
    };
    // Trailing blanks and NULs are dropped, but a NUL before text keeps its place as a blank. The
    // explicit lengths keep the strings from ending at the first NUL.
    const std::vector<Case> cases = {
        {"Flt# 12 - ok   ", "Flt# 12 - ok"},
        {"\xCD\xCDTarvex", "\u2550\u2550Tarvex"},
        {"\x82t\xE9", "\u00E9t\u0398"},
        {"\xB0\xDB\xFE", "\u2591\u2588\u25A0"},
        // Escape, bell, backspace, carriage return and delete cannot reach the terminal.
        {"\x1B[2J\x07\x08\r\x7F", "\u2190[2J\u2022\u25D8\u266A\u2302"},
        {std::string("a\0\0", 3), "a"},
        {std::string("\0b", 2), " b"},
        {"\xFF", "\u00A0"},
        {"    ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(RowAsUtf8(c.screen), c.utf8) << c.utf8;
}

}  // namespace
}  // namespace tarvex

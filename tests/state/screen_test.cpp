/*
 * Checks the drawing and key helpers against an in-memory console, cell by cell where colours
 * matter. Several tests first write text on or beside the area a helper uses, then check whether
 * it was cleared, kept or partly covered. Rows and columns count from 1 and a row holds 80
 * characters, which is where the cut texts in the expected values come from. Each test builds its
 * own platform, so no screen content passes from one to another.
 */
#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "state/screen.h"
#include "support/test_platform.h"

namespace tarvex {
namespace {

using testing::TestPlatform;

// Both end columns are included. A single cell is checked by giving the same column twice.
bool RowHighlighted(const Console& console, int row, int firstColumn, int lastColumn) {
    for (int c = firstColumn; c <= lastColumn; ++c) {
        if (console.Cell(row, c).colours != Colours::Highlight) return false;
    }
    return true;
}

TEST(ShowTitle, ClearsAndWritesTitleWithDoubleLinesAndVersion) {
    TestPlatform t;
    t.console.MoveCursor(10, 5);
    t.console.Write("left over");
    ShowTitle(t.session);
    std::string title = t.console.RowText(1);
    // Two line characters and the 11 characters of the name and version make 13. Only this start
    // is compared; the rest of the row is held to the screen's width.
    EXPECT_EQ(title.substr(0, 13), "\xCD\xCDTarvex V1.4");
    EXPECT_LE(title.size(), 80U);
    EXPECT_EQ(t.console.RowText(10), "");
    // The cursor must be left at the start of row 2, so that what is written next begins below the
    // title.
    EXPECT_EQ(t.console.CursorRow(), 2);
    EXPECT_EQ(t.console.CursorColumn(), 1);
}

TEST(ShowStatus, KeepsEveryMessageOnItsRowAndLeavesNoRemainsOfALongerOne) {
    TestPlatform t;
    t.console.MoveCursor(23, 1);
    t.console.Write("row 23");
    // 75 + 22 = 97 characters, 17 more than a row holds. Row 22 keeps the x's and "tail-", and row
    // 23 shows whether the rest ran over.
    const std::string longer = std::string(75, 'x') + "tail-of-a-long-message";
    ShowStatus(t.session, longer);
    EXPECT_EQ(t.console.RowText(22), longer.substr(0, 80));
    EXPECT_EQ(t.console.RowText(23), "row 23");
    ShowStatus(t.session, "No New Data File Found");
    EXPECT_EQ(t.console.RowText(22), "No New Data File Found");
    ShowStatus(t.session, "");
    EXPECT_EQ(t.console.RowText(22), "");
    EXPECT_EQ(t.console.RowText(23), "row 23");
}

TEST(DrawList, MainMenuHighlightsOnlyTheWrittenTextOfTheSelectedRow) {
    TestPlatform t;
    const std::array<std::string_view, 5> menuItems{
        "De-Compress New Data", "De-Compress Archived Data", "Download New Data",
        "Configure Com Port", "End Program"};
    DrawList(t.session, menuItems, 0, 2, 4, 6, 10);
    EXPECT_EQ(t.console.RowText(6), "   De-Compress New Data");
    EXPECT_EQ(t.console.RowText(8), "   Download New Data");
    EXPECT_EQ(t.console.RowText(10), "   End Program");
    EXPECT_EQ(t.console.RowText(11), "");
    // "Download New Data" has 17 characters and fills columns 4 to 20. Columns 3 and 21 on either
    // side must stay normal.
    EXPECT_TRUE(RowHighlighted(t.console, 8, 4, 20));
    EXPECT_EQ(t.console.Cell(8, 3).colours, Colours::Normal);
    EXPECT_EQ(t.console.Cell(8, 21).colours, Colours::Normal);
    EXPECT_FALSE(RowHighlighted(t.console, 6, 4, 4));
    // The highlight must not remain the current colour, or whatever is written next would take it
    // on.
    EXPECT_EQ(t.console.CurrentColours(), Colours::Normal);
}

TEST(DrawList, RowsPastTheLastIndexGetTwentyBlanksEvenWhenHighlighted) {
    TestPlatform t;
    std::array<std::string, 101> names{};
    for (int i = 1; i <= 23; ++i) names[i] = "NAME" + std::to_string(i) + ".DAT";
    // A longer text on a later row stays behind the 20 blanks: the list never clears a row.
    t.console.MoveCursor(3, 1);
    t.console.Write(std::string(30, 'z'));
    DrawList(t.session, names, 23, 1, 23, 2, 23);
    EXPECT_EQ(t.console.RowText(2), "   NAME23.DAT");
    // The blanks cover columns 4 to 23 of the 30 z's, which leaves three before them and seven
    // after.
    EXPECT_EQ(t.console.RowText(3), "zzz" + std::string(20, ' ') + std::string(7, 'z'));
    EXPECT_TRUE(RowHighlighted(t.console, 3, 4, 23));
    EXPECT_EQ(t.console.Cell(2, 4).colours, Colours::Normal);
}

TEST(DrawList, ALongNameOnTheLastRowStaysOnItsRowAndScrollsNothing) {
    TestPlatform t;
    std::array<std::string, 101> names{};
    names[1] = "FIRST.DAT";
    // The name has 124 characters, but after three blanks only 77 columns are left, so the ending
    // ".DAT" is cut off too.
    names[2] = std::string(120, 'x') + ".DAT";
    DrawList(t.session, names, 1, 0, 2, 22, 23);
    // The first name still being on row 22 shows that the long one below did not scroll the
    // screen.
    EXPECT_EQ(t.console.RowText(22), "   FIRST.DAT");
    EXPECT_EQ(t.console.RowText(23), "   " + std::string(77, 'x'));
    EXPECT_EQ(t.console.RowText(24), "");
}

TEST(ReadKey, NoKeyGivesZeroAndKeysComeInOrder) {
    TestPlatform t;
    EXPECT_EQ(ReadKey(t.session), 0);
    // 271 and 337 are above 255, so a key code must not be narrowed to a byte on its way.
    t.console.PushKeys({65, 271, 337});
    for (std::uint16_t expected : {65, 271, 337}) {
        EXPECT_EQ(ReadKey(t.session), expected);
    }
}

}  // namespace
}  // namespace tarvex

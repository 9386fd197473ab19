/*
 * Drives the main menu and the whole program with queued keys on an in-memory screen, then checks
 * what was drawn and what was left in the program state. The menu tests set a starting highlight,
 * queue keys and run the menu once, so each outcome belongs to one turn of the menu. Keys for a
 * screen opened from the menu must be queued before that turn, because it runs through that screen
 * before it returns. The last test runs the program from its first download to its end message.
 */
#include <gtest/gtest.h>

#include "common/error_handler.h"
#include "platform/keys.h"
#include "shell/main_program.h"
#include "state/screen.h"
#include "support/test_platform.h"

namespace tarvex {
namespace {

using testing::TestPlatform;

// Takes characters and colours together, so comparing two copies of a row also notices a change of
// colour alone. Columns count from 1.
std::vector<ScreenCell> CellsOfRow(const Console& console, int row) {
    std::vector<ScreenCell> cells;
    for (int column = 1; column <= kScreenColumns; ++column)
        cells.push_back(console.Cell(row, column));
    return cells;
}

// Feeds one key per turn of the menu, so a key is handled before the next one is queued. Only the
// program state carries the highlight from turn to turn.
std::uint8_t SelectionAfter(const std::vector<std::uint16_t>& keys, std::uint8_t start = 0) {
    TestPlatform t;
    t.ps.menuSelection = start;
    for (auto key : keys) {
        t.console.PushKey(key);
        RunMainMenuOnce(t.ps);
    }
    // Keys given to this helper must not end the program, so Esc and Enter on the last item are
    // tested elsewhere.
    EXPECT_EQ(t.ps.quitRequested, 0);
    return t.ps.menuSelection;
}

TEST(MainMenu, MovesTheHighlightWithoutWrapping) {
    using namespace keys;
    // The five items have the indexes 0 to 4: the fourth Down reaches 4 and the fifth stays there.
    // Likewise Up at 0 stays at 0.
    EXPECT_EQ(SelectionAfter({kDown, kDown, kDown, kDown, kDown}), 4);
    EXPECT_EQ(SelectionAfter({kUp}), 0);
    // Tab goes 0, 1, 2 and Shift-Tab back to 1, the same steps as Down and Up.
    EXPECT_EQ(SelectionAfter({kTab, kTab, kShiftTab}), 1);
    EXPECT_EQ(SelectionAfter({kHome}, 3), 0);
    EXPECT_EQ(SelectionAfter({kDown, kUp, kDown, kDown}), 2);
    // Letters, function keys, Page Up and End leave the highlight where it is.
    EXPECT_EQ(SelectionAfter({'a', 'D', kF1, kPageUp, kEnd, kPageDown, kRight}, 2), 2);
}

TEST(MainMenu, DrawsTheItemsOnRowsSixToTenWithTheSelectionHighlighted) {
    TestPlatform t;
    // Item 0 is on row 6, so index 3 is on row 9, the row expected to be highlighted below.
    t.ps.menuSelection = 3;
    // What stands below the items stays as it is, to the byte and the colour.
    t.console.MoveCursor(11, 1);
    t.console.Write("row 11 before the menu");
    const std::vector<ScreenCell> row11 = CellsOfRow(t.console, 11);
    // A letter does nothing in the menu, so the turn ends with the screen just as it was drawn.
    t.console.PushKey('x');
    RunMainMenuOnce(t.ps);
    EXPECT_EQ(CellsOfRow(t.console, 11), row11);
    EXPECT_EQ(t.console.RowText(6), "   De-Compress New Data");
    EXPECT_EQ(t.console.RowText(7), "   De-Compress Archived Data");
    EXPECT_EQ(t.console.RowText(9), "   Configure Com Port");
    EXPECT_EQ(t.console.RowText(10), "   End Program");
    // Three blanks stand before each item, so column 4 holds the first character of its text.
    EXPECT_EQ(t.console.Cell(9, 4).colours, Colours::Highlight);
    EXPECT_EQ(t.console.Cell(6, 4).colours, Colours::Normal);
}

TEST(MainMenu, EscAndEndProgramBothRequestTheEnd) {
    TestPlatform t;
    t.console.PushKey(keys::kEsc);
    RunMainMenuOnce(t.ps);
    EXPECT_EQ(t.ps.quitRequested, 1);

    // A second platform is needed because the request to end stays set in the first one.
    TestPlatform u;
    u.ps.menuSelection = 4;
    u.console.PushKey(keys::kEnter);
    RunMainMenuOnce(u.ps);
    EXPECT_EQ(u.ps.quitRequested, 1);
}

TEST(MainMenu, DecompressItemsReportWhenThereIsNothingToDecompress) {
    TestPlatform t;
    // The in-memory file system starts empty and the highlight starts at 0, so Enter asks for new
    // data that is not there.
    t.console.PushKey(keys::kEnter);
    RunMainMenuOnce(t.ps);
    EXPECT_EQ(t.console.RowText(22), "No New Data File Found");
    EXPECT_EQ(t.ps.menuSelection, 0);

    TestPlatform u;
    u.ps.menuSelection = 1;
    u.console.PushKey(keys::kEnter);
    RunMainMenuOnce(u.ps);
    EXPECT_EQ(u.console.RowText(22), "No Archive File Found");
    EXPECT_EQ(u.ps.menuSelection, 1);

    // Leaving the chooser with Esc is reported the same way.
    TestPlatform v;
    // With this file present there is something to choose from. Enter opens the chooser and the
    // Esc queued behind it leaves it without a choice.
    v.files.files["R031231.DAT"] = "x";
    v.ps.menuSelection = 1;
    v.console.PushKeys({keys::kEnter, keys::kEsc});
    RunMainMenuOnce(v.ps);
    EXPECT_EQ(v.console.RowText(22), "No Archive File Found");
}

TEST(MainMenu, ConfigureKeepsItsHighlightAndDownloadReturnsToTheFirstItem) {
    TestPlatform t;
    t.ps.menuSelection = 3;
    t.console.PushKeys({keys::kEnter, keys::kEsc});
    RunMainMenuOnce(t.ps);
    EXPECT_EQ(t.ps.menuSelection, 3);

    // Starts at 2, the download item, and must end at 0, unlike the configuration above, which
    // keeps its 3.
    TestPlatform u;
    u.ps.menuSelection = 2;
    u.console.PushKeys({keys::kEnter, keys::kEsc});
    RunMainMenuOnce(u.ps);
    EXPECT_EQ(u.ps.menuSelection, 0);
    EXPECT_EQ(u.ps.newDataFileName, "");
}

TEST(MainProgram, StartsWithADownloadAndEndsWithEndOfProgramOnRowFour) {
    TestPlatform t;
    // Esc leaves the first download; after its closing pause Down moves once and Esc ends the
    // program.
    t.console.PushKey(keys::kEsc);
    // The delay keeps this key from being used up by the download, so that the menu gets it.
    t.console.PushKey(keys::kDown, 2500);
    t.console.PushKey(keys::kEsc, 2500);
    // The end can arrive as a ProgramEnd exception, which carries the exit status and last
    // message. It is caught here so that the screen and state can still be checked.
    try {
        MainProgram(t.ps);
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.exitStatus, 0);
        EXPECT_EQ(end.lastMessage, "End of Program");
    }
    EXPECT_EQ(t.console.RowText(1).substr(0, 8), "\xCD\xCDTarvex");
    EXPECT_EQ(t.console.RowText(4), "       End of Program");
    // The menu starts at 0 after the download, so 1 shows that exactly one Down reached it before
    // Esc.
    EXPECT_EQ(t.ps.menuSelection, 1);
    EXPECT_FALSE(t.serial.IsOpen());
    // The aborted first download kept nothing.
    EXPECT_EQ(t.ps.newDataFileName, "");
    EXPECT_TRUE(t.files.files.empty());
}

}  // namespace
}  // namespace tarvex

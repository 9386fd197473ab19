#include <gtest/gtest.h>

#include <optional>

#include "common/error_handler.h"
#include "generator/data_file_generator.h"
#include "menus/main_program.h"
#include "menus/program_state.h"
#include "platform/failure_codes.h"
#include "platform/keys.h"
#include "state/screen.h"
#include "test_shell.h"

namespace tarvex {
namespace {

using testing::TestShell;

std::vector<ScreenCell> CellsOfRow(const Console& console, int row) {
    std::vector<ScreenCell> cells;
    for (int column = 1; column <= kScreenColumns; ++column)
        cells.push_back(console.Cell(row, column));
    return cells;
}

MenuItem SelectionAfter(const std::vector<std::uint16_t>& keys,
                        MenuItem start = MenuItem::DeCompressNewData) {
    TestShell t;
    t.ps.menu.selection = start;
    for (auto key : keys) {
        t.console.PushKey(key);
        RunMainMenuOnce(t.ps);
    }
    EXPECT_FALSE(t.ps.menu.quitRequested);
    return t.ps.menu.selection;
}

TEST(MainMenu, MovesTheHighlightWithoutWrapping) {
    using namespace keys;
    EXPECT_EQ(SelectionAfter({kDown, kDown, kDown, kDown, kDown}), MenuItem::EndProgram);
    EXPECT_EQ(SelectionAfter({kUp}), MenuItem::DeCompressNewData);
    EXPECT_EQ(SelectionAfter({kTab, kTab, kShiftTab}), MenuItem::DeCompressArchivedData);
    EXPECT_EQ(SelectionAfter({kHome}, MenuItem::ConfigureComPort), MenuItem::DeCompressNewData);
    EXPECT_EQ(SelectionAfter({kDown, kUp, kDown, kDown}), MenuItem::DownloadNewData);
    // Letters, function keys, Page Up and End leave the highlight where it is.
    EXPECT_EQ(SelectionAfter({'a', 'D', kF1, kPageUp, kEnd, kPageDown, kRight},
                             MenuItem::DownloadNewData),
              MenuItem::DownloadNewData);
}

TEST(MainMenu, DrawsTheItemsOnRowsSixToTenWithTheSelectionHighlighted) {
    TestShell t;
    t.ps.menu.selection = MenuItem::ConfigureComPort;
    // What stands below the items stays as it is, to the byte and the colour.
    t.console.MoveCursor(11, 1);
    t.console.Write("row 11 before the menu");
    const std::vector<ScreenCell> row11 = CellsOfRow(t.console, 11);
    t.console.PushKey('x');
    RunMainMenuOnce(t.ps);
    EXPECT_EQ(CellsOfRow(t.console, 11), row11);
    EXPECT_EQ(t.console.RowText(6), "   De-Compress New Data");
    EXPECT_EQ(t.console.RowText(7), "   De-Compress Archived Data");
    EXPECT_EQ(t.console.RowText(9), "   Configure Com Port");
    EXPECT_EQ(t.console.RowText(10), "   End Program");
    EXPECT_EQ(t.console.Cell(9, 4).colours, Colours::Highlight);
    EXPECT_EQ(t.console.Cell(6, 4).colours, Colours::Normal);
}

TEST(MainMenu, EscAndEndProgramBothRequestTheEnd) {
    TestShell t;
    t.console.PushKey(keys::kEsc);
    RunMainMenuOnce(t.ps);
    EXPECT_TRUE(t.ps.menu.quitRequested);

    TestShell u;
    u.ps.menu.selection = MenuItem::EndProgram;
    u.console.PushKey(keys::kEnter);
    RunMainMenuOnce(u.ps);
    EXPECT_TRUE(u.ps.menu.quitRequested);
}

TEST(MainMenu, DecompressItemsReportWhenThereIsNothingToDecompress) {
    TestShell t;
    t.console.PushKey(keys::kEnter);
    RunMainMenuOnce(t.ps);
    EXPECT_EQ(t.console.RowText(22), "No New Data File Found");
    EXPECT_EQ(t.ps.menu.selection, MenuItem::DeCompressNewData);

    TestShell u;
    u.ps.menu.selection = MenuItem::DeCompressArchivedData;
    u.console.PushKey(keys::kEnter);
    RunMainMenuOnce(u.ps);
    EXPECT_EQ(u.console.RowText(22), "No Archive File Found");
    EXPECT_EQ(u.ps.menu.selection, MenuItem::DeCompressArchivedData);

    // Leaving the chooser with Esc is reported the same way.
    TestShell v;
    v.files.files["R031231.DAT"] = "x";
    v.ps.menu.selection = MenuItem::DeCompressArchivedData;
    v.console.PushKeys({keys::kEnter, keys::kEsc});
    RunMainMenuOnce(v.ps);
    EXPECT_EQ(v.console.RowText(22), "No Archive File Found");
}

TEST(MainMenu, ConfigureKeepsItsHighlightAndDownloadReturnsToTheFirstItem) {
    TestShell t;
    t.ps.menu.selection = MenuItem::ConfigureComPort;
    t.console.PushKeys({keys::kEnter, keys::kEsc});
    RunMainMenuOnce(t.ps);
    EXPECT_EQ(t.ps.menu.selection, MenuItem::ConfigureComPort);

    TestShell u;
    u.ps.menu.selection = MenuItem::DownloadNewData;
    u.console.PushKeys({keys::kEnter, keys::kEsc});
    RunMainMenuOnce(u.ps);
    EXPECT_EQ(u.ps.menu.selection, MenuItem::DeCompressNewData);
    EXPECT_EQ(u.ps.menu.newDataFileName, "");
}

// De-compresses the new data file from the menu, the key at the prompt pressed a minute later.
struct MenuRun {
    TestShell t;
    std::size_t drawnBefore = 0;

    explicit MenuRun(int flights) {
        sample::GeneratorOptions options;
        options.flights = flights;
        options.bytesPerFlight = 2000;
        t.files.files["R031231.DAT"] = sample::GenerateDataFile(options);
        t.ps.menu.newDataFileName = "R031231.DAT";
        t.console.PushKey(keys::kEnter);
        t.console.PushKey('x', 60'000);
        drawnBefore = t.console.drawn.size();
    }
    std::vector<std::string> DrawnInRun() const {
        return {t.console.drawn.begin() + static_cast<std::ptrdiff_t>(drawnBefore),
                t.console.drawn.end()};
    }
};

bool Shows(const std::string& screen, const std::string& text) {
    return screen.find(text) != std::string::npos;
}

// The run presents after each flight so that a signal is noticed there, and draws nothing
// then: every screen drawn has all the flights on it, the closing fuel line before its pause
// and the prompt at the wait. Once the run is over, a present draws at once again.
TEST(MainMenu, ADeCompressRunIsDrawnWhereItCanBeReadNotAfterEachFlight) {
    MenuRun run(6);
    RunMainMenuOnce(run.t.ps);
    EXPECT_GE(run.t.console.heldPresents, 6);
    const std::vector<std::string> drawn = run.DrawnInRun();
    ASSERT_EQ(drawn.size(), 2U) << ::testing::PrintToString(drawn);
    for (const std::string& screen : drawn) EXPECT_TRUE(Shows(screen, "F00006.CSV")) << screen;
    EXPECT_TRUE(Shows(drawn[0], "  MAIN=")) << drawn[0];
    EXPECT_FALSE(Shows(drawn[0], "Press any key to continue")) << drawn[0];
    EXPECT_TRUE(Shows(drawn[1], "Press any key to continue")) << drawn[1];

    const std::size_t afterRun = run.t.console.drawn.size();
    run.t.console.Present();
    ASSERT_EQ(run.t.console.drawn.size(), afterRun + 1);
    EXPECT_FALSE(Shows(run.t.console.drawn.back(), "Press any key to continue"));
}

// A full disk ends the program in the middle of the run: the screen it ends on is drawn before
// the end, with the message and the name of the file left cut short when there is one.
TEST(MainMenu, TheScreenAFailureEndsTheProgramOnIsDrawn) {
    struct Case {
        const char* what;
        std::optional<std::size_t> writeBudget;
        Failure createFailure;
        const char* fileLeft;
    };
    const Case cases[] = {
        {"a write fails", 7000, failure::kNone, "Left incomplete: F00001.CSV"},
        {"a file cannot be made", std::nullopt, failure::kDiskFull, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MenuRun run(6);
        run.t.files.writeBudget = c.writeBudget;
        run.t.files.everyCreateFails = c.createFailure;
        EXPECT_THROW(RunMainMenuOnce(run.t.ps), ProgramEnd);
        const std::vector<std::string> drawn = run.DrawnInRun();
        ASSERT_FALSE(drawn.empty());
        EXPECT_TRUE(Shows(drawn.back(), "Disk full -Program Interrupted")) << drawn.back();
        EXPECT_EQ(Shows(drawn.back(), "Left incomplete:"), c.fileLeft != nullptr) << drawn.back();
        if (c.fileLeft != nullptr) {
            EXPECT_TRUE(Shows(drawn.back(), c.fileLeft)) << drawn.back();
        }
    }
}

TEST(MainProgram, StartsWithADownloadAndEndsWithEndOfProgramOnRowFour) {
    TestShell t;
    // Esc leaves the first download; after its closing pause Down moves once and Esc ends the
    // program.
    t.console.PushKey(keys::kEsc);
    t.console.PushKey(keys::kDown, 2500);
    t.console.PushKey(keys::kEsc, 2500);
    try {
        MainProgram(t.ps);
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.exitStatus, 0);
        EXPECT_EQ(end.lastMessage, "End of Program");
    }
    EXPECT_EQ(t.console.RowText(1).substr(0, 8), "\xCD\xCDTarvex");
    EXPECT_EQ(t.console.RowText(4), "       End of Program");
    EXPECT_EQ(t.ps.menu.selection, MenuItem::DeCompressArchivedData);
    EXPECT_FALSE(t.serial.IsOpen());
    // The aborted first download kept nothing.
    EXPECT_EQ(t.ps.menu.newDataFileName, "");
    EXPECT_TRUE(t.files.files.empty());
}

}  // namespace
}  // namespace tarvex

/*
 * Drives ChooseArchivedFile with scripted keys over a set of files and checks the name it returns
 * and the rows it draws. AddDataFiles fills the folder, and Choose queues the keys and runs the
 * chooser once; each run gets its own TestShell, which holds the files, the keys and the row log.
 * The expected names follow from a list sorted highest first, with 22 names to a page on rows 2 to
 * 23 and at most 100 names in all.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "menus/chooser.h"
#include "platform/failure_codes.h"
#include "platform/keys.h"
#include "test_shell.h"

namespace tarvex {
namespace {

using testing::TestShell;

// Data files named R000001.DAT .. in ascending order; the chooser shows the highest first.
void AddDataFiles(TestShell& t, int count) {
    // Six digits with leading zeros make byte order and number order agree, so the highest number
    // is the first name listed.
    for (int i = 1; i <= count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "R%06d.DAT", i);
        t.files.files[name] = "data";
    }
}

std::string NameOnRow(const TestShell& t, int row) {
    std::string text = t.console.RowText(row);
    // The names start in column 4. A shorter row gives an empty name instead of the exception
    // substr throws for a start past the end.
    return text.size() > 3 ? text.substr(3) : "";
}

// Runs the chooser with the keys (the last one Enter) and returns the name chosen.
std::string Choose(TestShell& t, std::vector<std::uint16_t> keys) {
    // The keys are queued before the call; the chooser stops with ScriptExhausted if it asks for
    // one more than there are.
    t.console.PushKeys(keys);
    std::optional<std::string> choice = ChooseArchivedFile(t.ps);
    EXPECT_TRUE(choice.has_value());
    return choice.value_or("");
}

// The name of data file number n of AddDataFiles.
std::string DataFileName(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "R%06d.DAT", n);
    return name;
}

TEST(ChooseArchivedFile, NoDataFileReturnsNothingAtOnce) {
    TestShell t;
    // This name must not count as a data file. No key is scripted, so the chooser has to return
    // without waiting for one.
    t.files.files["NOTES.TXT"] = "x";
    EXPECT_EQ(ChooseArchivedFile(t.ps), std::nullopt);
    EXPECT_EQ(t.console.RowText(22), "No Archive File Found");
    EXPECT_FALSE(t.console.KeysLeft());
}

TEST(ChooseArchivedFile, OneFileIgnoresMovesAndPages) {
    TestShell t;
    AddDataFiles(t, 1);
    EXPECT_EQ(Choose(t, {keys::kDown, keys::kUp, keys::kPageDown, keys::kPageUp, keys::kEnter}),
              "R000001.DAT");
}

TEST(ChooseArchivedFile, SortsByBytesHighestFirstAndMatchesAnyCase) {
    const auto withFiles = [](TestShell& t) {
        for (const char* name :
             {"R990512.DAT", "R990513.DAT", "R990512A.DAT", "r990514.dat", "X.CSV"})
            t.files.files[name] = "d";
    };
    TestShell t;
    withFiles(t);
    t.console.PushKey(keys::kEsc);
    EXPECT_EQ(ChooseArchivedFile(t.ps), std::nullopt);
    EXPECT_EQ(t.console.RowText(22), "No Archive File Found");
    // Lower-case letters sort above capitals by their byte values; the fourth is the last.
    const char* const expected[] = {"r990514.dat", "R990513.DAT", "R990512A.DAT", "R990512.DAT",
                                    "R990512.DAT"};
    // In R990512A.DAT the A (41 hex) sorts above the dot (2E) of R990512.DAT. X.CSV would come
    // second if it were not filtered out. The fourth Down finds no further row and stays on the
    // last name.
    for (int downs = 0; downs < 5; ++downs) {
        TestShell u;
        withFiles(u);
        std::vector<std::uint16_t> keys(static_cast<std::size_t>(downs), keys::kDown);
        keys.push_back(keys::kEnter);
        EXPECT_EQ(Choose(u, keys), expected[downs]) << downs;
    }
}

TEST(ChooseArchivedFile, TwentyTwoFilesFitOnePageWithoutTheHint) {
    TestShell t;
    AddDataFiles(t, 22);
    // 21 presses reach the last of 22 names; the other four and Page Down have to leave the
    // highlight there.
    std::vector<std::uint16_t> keys(25, keys::kDown);
    keys.push_back(keys::kPageDown);
    keys.push_back(keys::kEnter);
    EXPECT_EQ(Choose(t, keys), "R000001.DAT");
}

TEST(ChooseArchivedFile, TwentyThreeFilesShowTheHintAndASecondPage) {
    TestShell t;
    AddDataFiles(t, 23);
    t.console.PushKeys({keys::kPageDown, keys::kDown, keys::kEsc});
    EXPECT_EQ(ChooseArchivedFile(t.ps), std::nullopt);
    // The screen was cleared on the way out; the list's rows are in the row log.
    const auto& log = t.console.lineLog;
    EXPECT_NE(std::find(log.begin(), log.end(), "Page Up/Page Dn for More"), log.end());

    TestShell u;
    AddDataFiles(u, 23);
    EXPECT_EQ(Choose(u, {keys::kPageDown, keys::kDown, keys::kEnter}), DataFileName(1));
    TestShell v;
    AddDataFiles(v, 23);
    // Home goes to the top of the whole list, R000023, and not of the second page, so one Down
    // gives R000022.
    EXPECT_EQ(Choose(v, {keys::kPageDown, keys::kHome, keys::kDown, keys::kEnter}),
              DataFileName(22));
}

TEST(ChooseArchivedFile, SecondPageOfTwentyThreeShowsOneNameAndBlankRows) {
    TestShell t;
    AddDataFiles(t, 23);
    t.console.PushKeys({keys::kPageDown});
    // The chooser waits for a key after drawing the second page; the empty script stops it there.
    EXPECT_THROW(ChooseArchivedFile(t.ps), ScriptExhausted);
    EXPECT_EQ(t.console.RowText(1), "Up/Dn Arrow Highlights, Enter Selects, Esc Aborts");
    EXPECT_EQ(NameOnRow(t, 2), "R000001.DAT");
    EXPECT_EQ(t.console.Cell(2, 4).colours, Colours::Highlight);
    // The first page filled rows 2 to 23, so drawing the second must wipe the 21 names it does not
    // replace.
    for (int row = 3; row <= 23; ++row) {
        EXPECT_EQ(t.console.RowText(row).find_first_not_of(' '), std::string::npos) << row;
    }
    EXPECT_EQ(t.console.RowText(24), "Page Up/Page Dn for More");
}

TEST(ChooseArchivedFile, FortyFiveFilesPageForwardAndBack) {
    struct Case {
        std::vector<std::uint16_t> keys;
        int expected;
    };
    // The number is the place in the list, not the file number. Page Down and Page Up land on the
    // first place of the page they turn to, 23 or 45 here; a turn past the last page changes
    // nothing, and Up on a page's first row does not go back a page.
    const Case cases[] = {
        {{keys::kPageDown, keys::kEnter}, 23},
        {{keys::kPageDown, keys::kPageDown, keys::kEnter}, 45},
        {{keys::kPageDown, keys::kPageDown, keys::kPageDown, keys::kEnter}, 45},
        {{keys::kPageDown, keys::kPageDown, keys::kPageUp, keys::kEnter}, 23},
        {{keys::kRight, keys::kRight, keys::kLeft, keys::kLeft, keys::kEnter}, 1},
        {{keys::kPageDown, keys::kPageDown, keys::kDown, keys::kEnter}, 45},
        {{keys::kTab, keys::kTab, keys::kShiftTab, keys::kEnter}, 2},
        {{keys::kPageDown, keys::kUp, keys::kEnter}, 23},
    };
    for (const auto& c : cases) {
        TestShell t;
        AddDataFiles(t, 45);
        // The list's place (from 1, the highest name first) names file 46 - place.
        EXPECT_EQ(Choose(t, c.keys), DataFileName(46 - c.expected));
    }
}

TEST(ChooseArchivedFile, DownStopsOnTheLastRowOfAPage) {
    TestShell t;
    AddDataFiles(t, 45);
    std::vector<std::uint16_t> keys(30, keys::kDown);
    keys.push_back(keys::kEnter);
    // Place 22 is the last row of the first page, file 24; the nine presses left over do not turn
    // the page.
    EXPECT_EQ(Choose(t, keys), DataFileName(46 - 22));
}

TEST(ChooseArchivedFile, ListsTheHundredHighestNamesAndCountsTheOlderOnes) {
    TestShell t;
    AddDataFiles(t, 105);
    // The search gives the oldest first: the newest must still be the ones listed.
    for (const auto& entry : t.files.files) t.files.listingOrder.push_back(entry.first);
    t.console.PushKey(keys::kEsc);
    ChooseArchivedFile(t.ps);
    const auto& log = t.console.lineLog;
    EXPECT_NE(
        std::find(log.begin(), log.end(), "Page Up/Page Dn for More   5 older files not listed"),
        log.end());

    // The first listed is the newest, the last the hundredth: going past it stays on it.
    const struct {
        std::vector<std::uint16_t> keys;
        const char* chosen;
    } ends[] = {
        {{keys::kEnter}, "R000105.DAT"},
        {{keys::kPageDown, keys::kPageDown, keys::kPageDown, keys::kPageDown, keys::kPageDown,
          keys::kPageDown, keys::kDown,     keys::kDown,     keys::kDown,     keys::kDown,
          keys::kDown,     keys::kDown,     keys::kDown,     keys::kDown,     keys::kDown,
          keys::kDown,     keys::kDown,     keys::kDown,     keys::kDown,     keys::kEnter},
         "R000006.DAT"},
    };
    // 100 names fill four pages and 12 rows of a fifth. Four of the six Page Downs reach it and 11
    // of the 13 Downs reach place 100, which is file 106 - 100 = 6.
    for (const auto& end : ends) {
        TestShell e;
        AddDataFiles(e, 105);
        EXPECT_EQ(Choose(e, end.keys), end.chosen);
    }

    TestShell u;
    // Exactly 100 files fit, so the oldest is still listed and no count of older files may be
    // shown.
    AddDataFiles(u, 100);
    u.console.PushKeys(
        {keys::kPageDown, keys::kPageDown, keys::kPageDown, keys::kPageDown, keys::kPageDown});
    for (int i = 0; i < 15; ++i) u.console.PushKey(keys::kDown);
    u.console.PushKey(keys::kEnter);
    EXPECT_EQ(ChooseArchivedFile(u.ps), DataFileName(1));
    for (const auto& line : u.console.lineLog)
        EXPECT_EQ(line.find("not listed"), std::string::npos);
}

TEST(ChooseArchivedFile, AFolderThatCannotBeListedIsNamedAndTheMenuGoesOn) {
    TestShell t;
    // There are files to find, so the message checked below comes from the failed listing and not
    // from an empty folder.
    AddDataFiles(t, 3);
    t.files.listFailure = failure::kWriteProtected;
    t.files.folderName = "/home/pilot/engine-data";
    EXPECT_EQ(ChooseArchivedFile(t.ps), std::nullopt);
    EXPECT_EQ(t.console.RowText(22), "Cannot list /home/pilot/engine-data: permission denied");
    EXPECT_EQ(t.console.RowText(1).substr(0, 8), "\xCD\xCDTarvex");
}

}  // namespace
}  // namespace tarvex

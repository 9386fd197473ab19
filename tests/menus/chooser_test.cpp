#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/failure_codes.h"
#include "platform/keys.h"
#include "menus/chooser.h"
#include "support/test_platform.h"

namespace tarvex {
namespace {

using testing::TestPlatform;

// Data files named R000001.DAT .. in ascending order; the chooser shows the highest first.
void AddDataFiles(TestPlatform& t, int count) {
    for (int i = 1; i <= count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "R%06d.DAT", i);
        t.files.files[name] = "data";
    }
}

std::string NameOnRow(const TestPlatform& t, int row) {
    std::string text = t.console.RowText(row);
    return text.size() > 3 ? text.substr(3) : "";
}

// Runs the chooser with the keys (the last one Enter or Esc) and returns the choice.
std::uint8_t Choose(TestPlatform& t, std::vector<std::uint16_t> keys) {
    t.console.PushKeys(keys);
    std::optional<std::uint8_t> choice = ChooseArchivedFile(t.ps);
    EXPECT_TRUE(choice.has_value());
    return choice.value_or(0);
}

TEST(ChooseArchivedFile, NoDataFileReturnsNothingAtOnce) {
    TestPlatform t;
    t.files.files["NOTES.TXT"] = "x";
    EXPECT_EQ(ChooseArchivedFile(t.ps), std::optional<std::uint8_t>(0));
    EXPECT_EQ(t.ps.archiveCount, 0);
    EXPECT_FALSE(t.console.KeysLeft());
}

TEST(ChooseArchivedFile, OneFileIgnoresMovesAndPages) {
    TestPlatform t;
    AddDataFiles(t, 1);
    EXPECT_EQ(Choose(t, {keys::kDown, keys::kUp, keys::kPageDown, keys::kPageUp, keys::kEnter}), 1);
    EXPECT_EQ(t.ps.archiveNames[1], "R000001.DAT");
}

TEST(ChooseArchivedFile, SortsByBytesHighestFirstAndMatchesAnyCase) {
    TestPlatform t;
    for (const char* name : {"R990512.DAT", "R990513.DAT", "R990512A.DAT", "r990514.dat", "X.CSV"})
        t.files.files[name] = "d";
    t.console.PushKey(keys::kEsc);
    EXPECT_EQ(ChooseArchivedFile(t.ps), std::optional<std::uint8_t>(0));
    ASSERT_EQ(t.ps.archiveCount, 4);
    // Lower-case letters sort above capitals by their byte values.
    EXPECT_EQ(t.ps.archiveNames[1], "r990514.dat");
    EXPECT_EQ(t.ps.archiveNames[2], "R990513.DAT");
    EXPECT_EQ(t.ps.archiveNames[3], "R990512A.DAT");
    EXPECT_EQ(t.ps.archiveNames[4], "R990512.DAT");
}

TEST(ChooseArchivedFile, TwentyTwoFilesFitOnePageWithoutTheHint) {
    TestPlatform t;
    AddDataFiles(t, 22);
    std::vector<std::uint16_t> keys(25, keys::kDown);
    keys.push_back(keys::kPageDown);
    keys.push_back(keys::kEnter);
    EXPECT_EQ(Choose(t, keys), 22);
    EXPECT_EQ(t.ps.archiveNames[22], "R000001.DAT");
}

TEST(ChooseArchivedFile, TwentyThreeFilesShowTheHintAndASecondPage) {
    TestPlatform t;
    AddDataFiles(t, 23);
    t.console.PushKeys({keys::kPageDown, keys::kDown, keys::kEsc});
    EXPECT_EQ(ChooseArchivedFile(t.ps), std::optional<std::uint8_t>(0));
    // The screen was cleared on the way out; the list's rows are in the row log.
    const auto& log = t.console.lineLog;
    EXPECT_NE(std::find(log.begin(), log.end(), "Page Up/Page Dn for More"), log.end());

    TestPlatform u;
    AddDataFiles(u, 23);
    EXPECT_EQ(Choose(u, {keys::kPageDown, keys::kDown, keys::kEnter}), 23);
    TestPlatform v;
    AddDataFiles(v, 23);
    EXPECT_EQ(Choose(v, {keys::kPageDown, keys::kHome, keys::kDown, keys::kEnter}), 2);
}

TEST(ChooseArchivedFile, SecondPageOfTwentyThreeShowsOneNameAndBlankRows) {
    TestPlatform t;
    AddDataFiles(t, 23);
    t.console.PushKeys({keys::kPageDown});
    // The chooser waits for a key after drawing the second page; the empty script stops it there.
    EXPECT_THROW(ChooseArchivedFile(t.ps), ScriptExhausted);
    EXPECT_EQ(t.console.RowText(1), "Up/Dn Arrow Highlights, Enter Selects, Esc Aborts");
    EXPECT_EQ(NameOnRow(t, 2), "R000001.DAT");
    EXPECT_EQ(t.console.Cell(2, 4).colours, Colours::Highlight);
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
        TestPlatform t;
        AddDataFiles(t, 45);
        EXPECT_EQ(Choose(t, c.keys), c.expected);
    }
}

TEST(ChooseArchivedFile, DownStopsOnTheLastRowOfAPage) {
    TestPlatform t;
    AddDataFiles(t, 45);
    std::vector<std::uint16_t> keys(30, keys::kDown);
    keys.push_back(keys::kEnter);
    EXPECT_EQ(Choose(t, keys), 22);
}

TEST(ChooseArchivedFile, ListsTheHundredHighestNamesAndCountsTheOlderOnes) {
    TestPlatform t;
    AddDataFiles(t, 105);
    // The search gives the oldest first: the newest must still be the ones listed.
    for (const auto& entry : t.files.files) t.files.listingOrder.push_back(entry.first);
    t.console.PushKey(keys::kEsc);
    ChooseArchivedFile(t.ps);
    EXPECT_EQ(t.ps.archiveCount, 100);
    EXPECT_EQ(t.ps.archiveNames[1], "R000105.DAT");
    EXPECT_EQ(t.ps.archiveNames[100], "R000006.DAT");
    const auto& log = t.console.lineLog;
    EXPECT_NE(
        std::find(log.begin(), log.end(), "Page Up/Page Dn for More   5 older files not listed"),
        log.end());

    TestPlatform u;
    AddDataFiles(u, 100);
    u.console.PushKey(keys::kEsc);
    ChooseArchivedFile(u.ps);
    EXPECT_EQ(u.ps.archiveCount, 100);
    for (const auto& line : u.console.lineLog)
        EXPECT_EQ(line.find("not listed"), std::string::npos);
}

TEST(ChooseArchivedFile, AFolderThatCannotBeListedIsNamedAndTheMenuGoesOn) {
    TestPlatform t;
    AddDataFiles(t, 3);
    t.files.listFailure = failure::kWriteProtected;
    t.files.folderName = "/home/pilot/engine-data";
    EXPECT_EQ(ChooseArchivedFile(t.ps), std::nullopt);
    EXPECT_EQ(t.console.RowText(22), "Cannot list /home/pilot/engine-data: permission denied");
    EXPECT_EQ(t.console.RowText(1).substr(0, 8), "\xCD\xCDTarvex");
}

}  // namespace
}  // namespace tarvex

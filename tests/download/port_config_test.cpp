/*
 * Runs ReadPortConfig and ConfigureComPort against the fixture's file table and scripted console,
 * and checks what becomes of the port and baud rate that download holds. Settings go from
 * TARVEX.CFG into download.port(), through the menu, and back to the file on a save. The cases of
 * a test share one fixture, so each puts files, settings and keys in place before the call.
 * Results are read from the settings, the file table, the log of written lines and the screen
 * rows.
 */
#include "download/port_config.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/error_handler.h"
#include "download_fixture.h"
#include "platform/failure_codes.h"
#include "platform/keys.h"

namespace tarvex::testing {
namespace {

const std::string kConfig = "TARVEX.CFG";
using PortConfig = DownloadTest;
using keys::kDown;
using keys::kEnter;
using keys::kEsc;
using keys::kHome;
using keys::kUp;

// Each field is judged alone: "COM2:","38400" takes the port and keeps 9600, while com2:,"19200"
// keeps COM3: and takes the rate. A line end separates fields as a comma does, and what follows
// the second field is ignored. Blanks around a quoted field are skipped, but the blank in COM2:
// ,19200 spoils the unquoted port name.
TEST_F(PortConfig, ReadsTwoFieldsAndKeepsWhatIsMissingOrInvalid) {
    struct Case {
        const char* content;  // nullptr: no file
        const char* port;
        const char* baud;
    };
    // The settings start as COM3: and 9600, so "kept" is told apart from the program's start.
    const Case cases[] = {
        {nullptr, "COM3:", "9600"},
        {"\"COM1:\",\"19200\"\r\n", "COM1:", "19200"},
        {"\"COM2:\",\"38400\"\r\n", "COM2:", "9600"},
        {"com2:,\"19200\"\r\n", "COM3:", "19200"},
        {"COM4:,19200\r\n", "COM4:", "19200"},
        {"\"COM2:\",\"19200\"\r\n\"COM4:\",\"9600\"\r\n", "COM2:", "19200"},
        {"COM4:\r\n19200\r\n", "COM4:", "19200"},
        {" \t\"COM1:\" ,\t\"19200\"", "COM1:", "19200"},
        {"", "COM3:", "9600"},
        {"\"COM2:\"\r\n", "COM2:", "9600"},
        {"COM2:,", "COM2:", "9600"},
        {"COM2: ,19200", "COM3:", "19200"},
        // Hand-written files may end their lines with a line feed alone.
        {"COM4:,19200\n", "COM4:", "19200"},
        {"COM2:\n19200\n", "COM2:", "19200"},
        {"\"COM1:\",19200\n\"COM2:\",9600\n", "COM1:", "19200"},
        {"COM1:,19200\r\n", "COM1:", "19200"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content == nullptr ? "no file" : c.content);
        files.files.clear();
        if (c.content != nullptr) files.files[kConfig] = c.content;
        download.UsePort("COM3:", "9600");
        ReadPortConfig(download);
        EXPECT_EQ(download.port().portName, c.port);
        EXPECT_EQ(download.port().baudText, c.baud);
        EXPECT_FALSE(files.IsOpen(Channel::Config));
    }
}

// One visit to the menu, begun with COM1: and 19200 and no file. Counted from 0, items 0 to 3 are
// COM1: to COM4:, 4 is 19200, 5 is 9600, 6 saves and 7 keeps the old settings. Enter on a setting
// leaves the highlight where it is, so later Downs count from there.
struct MenuCase {
    const char* what;
    std::vector<std::uint16_t> keys;
    const char* lastLine;
    const char* file;  // nullptr: not written
    const char* port;
    const char* baud;
};

TEST_F(PortConfig, MenuKeysChangeOnlyWhatIsSaved) {
    // "COM3 at 9600" goes from 0 to 2, then to 5, then to 6, with Enter at each stop. In "ends and
    // Home" an Up that wrapped from 0 to 7 would make the next Enter leave without saving; after
    // Home, one Down picks COM2: and five more reach item 6.
    const MenuCase cases[] = {
        {"save unchanged",
         {kDown, kDown, kDown, kDown, kDown, kDown, kEnter},
         "Port-COM1:  Baud-19200 ** Saved **",
         "\"COM1:\",\"19200\"\r\n",
         "COM1:",
         "19200"},
        {"COM3 at 9600",
         {kDown, kDown, kEnter, kDown, kDown, kDown, kEnter, kDown, kEnter},
         "Port-COM3:  Baud-9600 ** Saved **",
         "\"COM3:\",\"9600\"\r\n",
         "COM3:",
         "9600"},
        {"COM3 then Esc",
         {kDown, kDown, kEnter, kEsc},
         "Port-COM1:  Baud-19200 ** Not Saved **",
         nullptr,
         "COM1:",
         "19200"},
        {"keep old settings",
         {kDown, kEnter, kDown, kDown, kDown, kDown, kDown, kDown, kEnter},
         "Port-COM1:  Baud-19200 ** Not Saved **",
         nullptr,
         "COM1:",
         "19200"},
        // Up on the first item and Down on the last stay put; Home goes back to the first.
        {"ends and Home",
         {kUp, kEnter, kDown, kDown, kDown,  kDown, kDown, kDown, kDown, kDown, kDown, kUp,
          kUp, kUp,    kHome, kDown, kEnter, kDown, kDown, kDown, kDown, kDown, kEnter},
         "Port-COM2:  Baud-19200 ** Saved **",
         "\"COM2:\",\"19200\"\r\n",
         "COM2:",
         "19200"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        files.files.clear();
        console.lineLog.clear();
        // There is no file to read at this point, so the menu starts from these settings, with the
        // highlight on item 0.
        download.UsePort("COM1:", "19200");
        console.PushKeys(c.keys);
        ConfigureComPort(download);
        // Keys left over would mean that the menu closed sooner than the case intends.
        EXPECT_FALSE(console.KeysLeft());
        ASSERT_GE(console.lineLog.size(), 2U);
        EXPECT_EQ(console.lineLog[console.lineLog.size() - 2], c.lastLine);  // before the title
        if (c.file == nullptr) {
            // Looking the file up with [] would itself add an empty entry, hence count().
            EXPECT_EQ(files.files.count(kConfig), 0U);
        } else {
            EXPECT_EQ(files.files[kConfig], c.file);
        }
        EXPECT_EQ(download.port().portName, c.port);
        EXPECT_EQ(download.port().baudText, c.baud);
        EXPECT_EQ(console.RowText(1).substr(2, 11), "Tarvex V1.4");
    }
}

TEST_F(PortConfig, MenuOpensOnTheFilesPortAndShowsTheSettings) {
    files.files[kConfig] = "\"COM4:\",\"9600\"\r\n";
    // From the highlighted "Set Port - COM4:", one Down is the 19200 item and two more Save.
    console.PushKeys({kDown, kEnter, kDown, kDown, kEnter});
    download.UsePort("COM1:", "19200");
    ConfigureComPort(download);
    auto first = std::find(console.lineLog.begin(), console.lineLog.end(), "   Set Port - COM1:");
    ASSERT_LE(first + 10, console.lineLog.end());
    const std::vector<std::string> firstDrawing(first, first + 10);
    // The settings line directly above the first item already carries the file's values, not the
    // COM1: and 19200 set before the call.
    EXPECT_EQ(*(first - 1), "Port-COM4:  Baud-9600");
    EXPECT_EQ(firstDrawing[0], "   Set Port - COM1:");
    EXPECT_EQ(firstDrawing[3], "   Set Port - COM4:");
    EXPECT_EQ(firstDrawing[5], "   Set  9600 Baud (Slow)");
    EXPECT_EQ(firstDrawing[7], "   Exit - Keep old settings");
    EXPECT_EQ(firstDrawing[8], "");
    // The keys pick a rate but no port, so COM4: can only have come from the file read on entry.
    EXPECT_EQ(files.files[kConfig], "\"COM4:\",\"19200\"\r\n");
}

TEST_F(PortConfig, AnUnusableFileKeepsTheSettingsWithANoteThatTheMenuKeepsInSight) {
    const std::pair<Failure, const char*> cases[] = {
        {failure::kBadFileName, "TARVEX.CFG not used (not a regular file): settings kept"},
        {failure::kWriteProtected, "TARVEX.CFG not used (permission denied): settings kept"},
        {failure::kMediaError, "TARVEX.CFG not used (input/output error): settings kept"},
    };
    for (const auto& [code, note] : cases) {
        SCOPED_TRACE(note);
        files.unopenable[kConfig] = code;
        download.UsePort("COM2:", "9600");
        console.PushKeys({kEsc});
        ConfigureComPort(download);
        EXPECT_EQ(download.port().portName, "COM2:");
        EXPECT_EQ(download.port().baudText, "9600");
        // Written after the menu's title and before its settings line, so the menu shows both.
        const auto& log = console.lineLog;
        auto noted = std::find(log.begin(), log.end(), note);
        auto title = std::find_if(log.begin(), log.end(),
                                  [](const std::string& row) { return row.rfind("\xCD", 0) == 0; });
        EXPECT_LT(title, noted);
        // If the note was never written, noted equals log.end() and this comparison fails.
        EXPECT_LT(noted, std::find(log.begin(), log.end(), "Port-COM2:  Baud-9600"));
        // Otherwise the next case would find this case's settings line, which stands before its
        // own note, and the order check would fail.
        console.lineLog.clear();
    }
}

TEST_F(PortConfig, AFailedSaveKeepsTheSettingsForTheRunAndSaysWhyBackInTheMenu) {
    const std::pair<Failure, const char*> cases[] = {
        {failure::kWriteProtected,
         "TARVEX.CFG not saved (permission denied): settings kept for this run"},
        {failure::kBadFileName,
         "TARVEX.CFG not saved (not a regular file): settings kept for this run"},
        {failure::kDiskFull, "TARVEX.CFG not saved (disk full): settings kept for this run"},
    };
    for (const auto& [code, message] : cases) {
        SCOPED_TRACE(message);
        files.files[kConfig] = "\"COM2:\",\"9600\"\r\n";
        files.createFailures[kConfig] = code;
        download.UsePort("COM2:", "9600");  // as saved in the file
        // COM4 and 19200, then Save & Exit.
        console.PushKeys({kHome, kDown, kDown, kDown, kEnter, kDown, kEnter, kDown, kDown, kEnter});
        ConfigureComPort(download);
        EXPECT_EQ(files.files[kConfig], "\"COM2:\",\"9600\"\r\n");
        EXPECT_NE(std::find(console.lineLog.begin(), console.lineLog.end(),
                            "Port-COM4:  Baud-19200 ** Not Saved **"),
                  console.lineLog.end());
        EXPECT_EQ(console.RowText(22), message);
        // The next download and the next visit of the menu keep the run's settings.
        ReadPortConfig(download);
        // The file still says COM2: and 9600, but after a failed save a read must not bring those
        // back.
        EXPECT_EQ(download.port().portName, "COM4:");
        EXPECT_EQ(download.port().baudText, "19200");
        console.PushKeys({kEsc});
        ConfigureComPort(download);
        EXPECT_EQ(download.port().portName, "COM4:");
        console.lineLog.clear();
    }
    // Once a save succeeds, the file is what the settings come from again.
    files.createFailures.clear();
    // Home makes the count independent of the port the menu opens on: six Downs from item 0 reach
    // the save. No setting is picked, so what gets written is the COM4: and 19200 kept since the
    // failed save.
    console.PushKeys({kHome, kDown, kDown, kDown, kDown, kDown, kDown, kEnter});
    ConfigureComPort(download);
    EXPECT_EQ(files.files[kConfig], "\"COM4:\",\"19200\"\r\n");
    EXPECT_EQ(console.RowText(22), "");
    files.files[kConfig] = "COM1:,9600\r\n";
    ReadPortConfig(download);
    EXPECT_EQ(download.port().portName, "COM1:");
}

}  // namespace
}  // namespace tarvex::testing

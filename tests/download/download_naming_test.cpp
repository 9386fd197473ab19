/*
 * Checks which file name a new download gets and how that name, the port and the transfer state
 * appear on the status screen. Each naming test first sets which names exist or which creates fail
 * in the fixture's in-memory files, then calls CreateDownloadFile and reads the chosen name back
 * from the download. The status test goes on from there through one arrival and a quiet spell, so
 * it needs the file created and the port opened before any data is handled.
 */
#include "download/download_naming.h"

#include <gtest/gtest.h>

#include "common/error_handler.h"
#include "decoding/name_suffix.h"
#include "download/download_status.h"
#include "download/serial_setup.h"
#include "download_fixture.h"
#include "platform/failure_codes.h"

namespace tarvex::testing {
namespace {

using Naming = DownloadTest;

TEST(NameSuffix, FollowsTheDayOrderAndGoesOnPastIt) {
    // The letters count without a zero digit: 1 to 26 take one letter, and the 26 * 26 pairs fill
    // 27 to 702, so 703 starts the triples.
    const std::pair<int, const char*> cases[] = {{0, ""},    {1, "A"},   {26, "Z"},   {27, "AA"},
                                                 {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}};
    for (const auto& [index, suffix] : cases) EXPECT_EQ(NameSuffix(index), suffix) << index;
}

TEST_F(Naming, TakesTheFirstFreeNameOfTheDay) {
    auto day = [](const std::string& suffix) { return "R031231" + suffix + ".DAT"; };
    std::vector<std::string> aToZ;
    // Index 0 is the bare name, so these 27 names run from no suffix to Z and the next free one is
    // AA.
    for (int i = 0; i <= 26; ++i) aToZ.push_back(day(NameSuffix(i)));
    struct Case {
        std::vector<std::string> existing;
        std::string expected;
    };
    const Case cases[] = {
        {{}, day("")},
        {{day(""), day("A"), day("B")}, day("C")},
        {aToZ, day("AA")},
        {{day("A")}, day("")},                      // a freed name is taken again
        {{"R031230.DAT", "R040101.DAT"}, day("")},  // other days do not count
    };
    for (const auto& c : cases) {
        // The cases share one fixture, so files left by the case before would count as taken
        // names.
        files.files.clear();
        for (const auto& name : c.existing) files.files[name] = "old";
        CreateDownloadFile(download);
        EXPECT_EQ(download.newDataFileName(), c.expected);
        EXPECT_TRUE(files.IsOpen(Channel::Download));
        EXPECT_EQ(files.files[c.expected], "");
        for (const auto& name : c.existing) EXPECT_EQ(files.files[name], "old") << name;
    }
}

TEST_F(Naming, AllFiftyThreeNamesTakenGoesPastThemAndOverwritesNothing) {
    // Indexes 0 to 52 are the bare name through AZ, which makes BA, index 53, the next one.
    for (int i = 0; i < 53; ++i) files.files["R031231" + NameSuffix(i) + ".DAT"] = "old";
    CreateDownloadFile(download);
    EXPECT_EQ(download.suffixIndex(),
              53);  // what the status screen's clean-up request goes by
    EXPECT_EQ(download.newDataFileName(), "R031231BA.DAT");
    EXPECT_EQ(files.files.size(), 54U);
    for (const auto& [name, content] : files.files) {
        if (name != "R031231BA.DAT") {
            EXPECT_EQ(content, "old") << name;
        }
    }
}

TEST_F(Naming, NameThatAppearsAfterItsProbeIsPassedOver) {
    // The name is absent from the files, so it looks free, and only the create reports that it
    // exists. The search must then move on to A instead of failing.
    files.createFailures["R031231.DAT"] = failure::kFileExists;
    CreateDownloadFile(download);
    EXPECT_EQ(download.newDataFileName(), "R031231A.DAT");
}

TEST_F(Naming, WriteProtectedFolderEndsTheProgram) {
    files.everyCreateFails = failure::kWriteProtected;
    EXPECT_THROW(CreateDownloadFile(download), ProgramEnd);
    // The message is put on row 23 before the exception leaves, so it can still be read here.
    EXPECT_EQ(console.RowText(23), "Disk Write protected -Program Interrupted");
}

using StatusScreen = DownloadTest;

TEST_F(StatusScreen, DrawsRowsTwoToFourAtTheirColumns) {
    download.UsePort("COM3:", "9600");
    // With the day's first 28 names taken the file is R031231AB.DAT: 13 characters, ending in
    // column 48.
    for (int i = 0; i < 28; ++i) files.files["R031231" + NameSuffix(i) + ".DAT"] = "old";
    CreateDownloadFile(download);
    ASSERT_EQ(download.newDataFileName(), "R031231AB.DAT");
    // The fixture's clock starts at 12:00:00, so this brings it to 15:04:05, the time row 4 must
    // show.
    clock.AdvanceMs((3 * 3600 + 4 * 60 + 5) * 1000);
    OpenSerialPort(download);
    serial.Schedule(clock.MonotonicMs(), "x");
    OnSerialData(download);
    OnDownloadTick(download);  // bytes within the quiet time: the download is active
    DrawDownloadStatus(download);
    EXPECT_EQ(console.RowText(2), "COM3:9600,N,8,1,CS0,DS0,CD0");
    EXPECT_EQ(console.RowText(3), "Time      Status     Port  Baud    File Name    Length");
    EXPECT_EQ(console.RowText(4), "15:04:05  Com Active COM3: 9600    R031231AB.DAT");
    clock.AdvanceMs(5000);     // quiet past its limit: the download has ended
    OnDownloadTick(download);  // a state text covers the longer one it replaces
    EXPECT_EQ(console.RowText(4).substr(10, 11), "Com Off    ");
}

}  // namespace
}  // namespace tarvex::testing

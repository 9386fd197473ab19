/*
 * Pins down what a failure code leads to: some codes end the program by throwing ProgramEnd, some
 * write a message and return, some return in silence, and a failed serial poll has the download
 * open its port again. The tests call the handler through the session's free functions, then read
 * the outcome off the TestPlatform's screen rows, open channels and serial log. Platforms are
 * built anew per test, and per case inside the loops, so no open file, cursor position or log
 * entry carries over.
 */
#include <gtest/gtest.h>

#include "common/error_handler.h"
#include "download/download.h"
#include "download/serial_setup.h"
#include "platform/failure_codes.h"
#include "platform/system.h"
#include "support/failure_printing.h"
#include "support/test_platform.h"

namespace tarvex {
namespace {

using testing::TestPlatform;

struct EndingCase {
    Failure code;
    const char* message;
};

// Two file channels and the serial port are opened first, so the closing checks at the end prove
// that the handler closed them.
TEST(HandleError, FileFailuresEndTheProgramWithTheirMessageOnRow23AndCloseEverything) {
    const EndingCase cases[] = {
        {Failure{61}, "Disk full -Program Interrupted"},
        {Failure{62}, "Read file past end -Program Interrupted"},
        {Failure{64}, "Bad file name -Program Interrupted"},
        {Failure{67}, "Too many files -Program Interrupted"},
        {Failure{70}, "Disk Write protected -Program Interrupted"},
        {Failure{71}, "Drive not ready -Program Interrupted"},
        {Failure{72}, "Disk media error -Program Interrupted"},
        {Failure{76}, "Disk path not found -Program Interrupted"},
    };
    for (const auto& c : cases) {
        TestPlatform t;
        // The file has to exist before it can be opened for reading.
        t.files.files["A.DAT"] = "x";
        ASSERT_EQ(t.files.OpenForReading(Channel::Data, "A.DAT"), failure::kNone);
        ASSERT_EQ(t.files.CreateNew(Channel::Csv, "F00001.CSV"), failure::kNone);
        ASSERT_EQ(t.serial.Open("/dev/null", 19200), failure::kNone);
        // The cursor is parked away from row 23, so the message can only land there if the handler
        // moves it.
        t.console.MoveCursor(5, 10);
        try {
            HandleError(t.session, c.code, Location{1234});
            // Reached only when HandleError returns; without it a code that wrongly goes on would
            // skip the checks in the catch block unnoticed.
            ADD_FAILURE() << "code " << c.code << " did not end the program";
        } catch (const ProgramEnd& end) {
            EXPECT_NE(end.exitStatus, 0);
            EXPECT_EQ(end.lastMessage, c.message);
        }
        // The same text must be on the screen and in the exception.
        EXPECT_EQ(t.console.RowText(23), c.message) << c.code;
        EXPECT_FALSE(t.files.IsOpen(Channel::Data));
        EXPECT_FALSE(t.files.IsOpen(Channel::Csv));
        EXPECT_FALSE(t.serial.IsOpen());
    }
}

TEST(HandleError, ContinuingCodesReturnAndLeaveTheScreenAlone) {
    TestPlatform t;
    HandleError(t.session, failure::kNumericOverflow, Location{1});
    HandleError(t.session, failure::kFileNotFound, Location{1});
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(t.console.RowText(row), "");
}

// The verdict is the download's to act on: a poll that fails has it open the same port again.
TEST(HandleError, SerialFailuresReopenTheSamePort) {
    // Judge is asked for its verdict first, then the same code is sent through a real poll, so the
    // table and the download's reaction are checked together.
    for (Failure code : {Failure{24}, Failure{25}, Failure{57}, Failure{69}}) {
        EXPECT_EQ(Judge(code).step, Verdict::Step::ReopenPort) << code;
        TestPlatform t;
        Download download{t.session};
        download.UsePort("COM2:", "9600");
        OpenSerialPort(download);
        // OpenSerialPort has already logged its own open. With the logs cleared, the one entry
        // expected below can only be the reopening.
        t.serial.openedPaths.clear();
        t.serial.openedBauds.clear();
        t.serial.FailNextPoll(code);
        OnSerialData(download);
        // An ASSERT, because the lines below index entry 0.
        ASSERT_EQ(t.serial.openedPaths.size(), 1U) << code;
        // The settings are given as text: "COM2:" must come out as device 2 and "9600" as the
        // number 9600.
        EXPECT_EQ(t.serial.openedPaths[0], DefaultSerialDevice(2));
        EXPECT_EQ(t.serial.openedBauds[0], 9600);
        EXPECT_TRUE(t.serial.IsOpen());
        EXPECT_TRUE(download.ticking());
    }
}

TEST(HandleError, SerialFailuresBeforeAnyDownloadArePassedOver) {
    TestPlatform t;
    // No Download exists here, so there is no port to reopen and the handler must neither open one
    // nor write a row.
    HandleError(t.session, failure::kDeviceIo, Location{1});
    EXPECT_TRUE(t.serial.openedPaths.empty());
    EXPECT_TRUE(t.console.lineLog.empty());
}

TEST(HandleError, CheckValueMessagesAreWrittenAtTheCursorAndReturn) {
    TestPlatform t;
    t.console.MoveCursor(7, 1);
    // Write leaves the cursor behind the ten characters, at column 11, so the first message
    // continues row 7. Each message ends its row, which puts the next two on rows 8 and 9 and the
    // cursor on row 10.
    t.console.Write("Flt# 12 - ");
    HandleError(t.session, failure::kBadRecordCrc, Location{1});
    HandleError(t.session, failure::kBadLineCrc, Location{1});
    HandleError(t.session, failure::kBadFlightHeaderCrc, Location{1});
    EXPECT_EQ(t.console.RowText(7), "Flt# 12 - ERROR - Bad Record CRC");
    EXPECT_EQ(t.console.RowText(8), "ERROR - Bad Line CRC");
    EXPECT_EQ(t.console.RowText(9), "ERROR - Bad Flight Header CRC");
    EXPECT_EQ(t.console.CursorRow(), 10);
}

TEST(HandleError, UnknownCodeWritesTheDiagnosticOnRow14InPrintZones) {
    TestPlatform t;
    try {
        HandleError(t.session, Failure{5}, Location{3101});
        ADD_FAILURE() << "an unknown code must end the program";
    } catch (const ProgramEnd& end) {
        EXPECT_NE(end.exitStatus, 0);
        // The exception's text is the row on the screen without its leading blank.
        EXPECT_EQ(end.lastMessage, "Pgrm-cntr : 3101" + std::string(12, ' ') + "5");
    }
    // "Pgrm-cntr :" from column 2, the location, then the code in the next 14-column zone (29).
    EXPECT_EQ(t.console.RowText(14), " Pgrm-cntr : 3101" + std::string(12, ' ') + "5");
    // The blank and "Pgrm-cntr : 3101" fill columns 1 to 17 and twelve blanks run to column 29, so
    // the digit stands in column 30.
    EXPECT_EQ(t.console.Cell(14, 30).character, '5');
}

// Returning from the handler is not success: both codes below let the program go on, yet the
// answer is false.
TEST(Succeeded, ReportsFailuresToTheHandler) {
    TestPlatform t;
    EXPECT_TRUE(Succeeded(t.session, failure::kNone, Location{1}));
    EXPECT_FALSE(Succeeded(t.session, failure::kFileNotFound, Location{1}));
    EXPECT_FALSE(Succeeded(t.session, failure::kNumericOverflow, Location{1}));
}

// Only a missing file answers no; every other code the handler goes on after leaves the name
// taken, and the handler still does what that code asks (here, the check-value message).
TEST(FileExists, OnlyAMissingFileAnswersNo) {
    const struct {
        Failure code;
        bool exists;
        const char* row5;
    } cases[] = {
        {failure::kNone, true, ""},
        {failure::kFileNotFound, false, ""},
        {failure::kNumericOverflow, true, ""},
        {failure::kDeviceIo, true, ""},
        {failure::kBadLineCrc, true, "ERROR - Bad Line CRC"},
    };
    for (const auto& c : cases) {
        TestPlatform t;
        t.console.MoveCursor(5, 1);
        EXPECT_EQ(FileExists(t.session, c.code, Location{1}), c.exists) << c.code;
        EXPECT_EQ(t.console.RowText(5), c.row5) << c.code;
    }
    TestPlatform t;
    // A code that ends the program gives no answer at all; the exception passes through FileExists
    // to the caller.
    EXPECT_THROW(FileExists(t.session, failure::kDiskFull, Location{1}), ProgramEnd);
}

}  // namespace
}  // namespace tarvex

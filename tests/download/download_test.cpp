#include "download/download.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>

#include "common/error_handler.h"
#include "decoding/name_suffix.h"
#include "download/download_naming.h"
#include "download/port_config.h"
#include "download_fixture.h"
#include "platform/failure_codes.h"
#include "platform/interrupts.h"
#include "platform/keys.h"

namespace tarvex::testing {
namespace {

const std::string kName = "R031231.DAT";
const std::string kWaiting = "Waiting to Download Data.  Press 'ESC' to Abort.";
const std::string kDownloading = "Downloading...             Press 'ESC' to Abort.";

std::string Bytes(std::size_t n, char first = 'a') {
    std::string s(n, ' ');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(first + i % 26);
    return s;
}

// The "Length" values that row 4 showed, in order, without repeats.
std::vector<long> LengthsShown(const std::vector<std::string>& rows) {
    std::vector<long> lengths;
    for (const auto& row : rows) {
        if (row.size() < 50) continue;
        long value = std::stol(row.substr(48));
        if (lengths.empty() || lengths.back() != value) lengths.push_back(value);
    }
    return lengths;
}

using DownloadRun = DownloadTest;

TEST_F(DownloadRun, KeepsTwentyFiveBytesUnchangedAndDeletesTwentyFour) {
    struct Case {
        std::string sent;
        bool kept;
    };
    std::string withControlBytes = std::string("\x00\x0D\x0A\x1A", 4) + Bytes(19) + "\xFF\x80";
    const Case cases[] = {{withControlBytes, true}, {Bytes(24), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent.size());
        files.files.clear();
        console.lineLog.clear();
        serial.Schedule(clock.MonotonicMs() + 1500, c.sent);
        RunDownload();
        if (c.kept) {
            ASSERT_EQ(files.files.count(kName), 1U);
            EXPECT_EQ(files.files[kName], c.sent);
            EXPECT_EQ(keptName, kName);
            EXPECT_EQ(console.RowText(22), "   New Download File: " + kName);
        } else {
            EXPECT_EQ(files.files.count(kName), 0U);
            EXPECT_EQ(keptName, "");
            EXPECT_TRUE(Logged(kName + " Deleted: Too short to keep"));
            EXPECT_EQ(console.RowText(22), "");
        }
        EXPECT_FALSE(files.IsOpen(Channel::Download));
        EXPECT_FALSE(serial.IsOpen());
    }
}

TEST_F(DownloadRun, GapOfFourSecondsNeverEndsItAndOfSevenAlwaysDoes) {
    // Every phase of the gap against the whole-second clock and the tick.
    for (int gapSeconds : {4, 7}) {
        for (int phaseMs : {0, 1, 250, 500, 999}) {
            SCOPED_TRACE(::testing::Message() << gapSeconds << " s at phase " << phaseMs);
            files.files.clear();
            std::int64_t first = clock.MonotonicMs() + 2000 + phaseMs;
            serial.Schedule(first, Bytes(40, 'a'));
            serial.Schedule(first + gapSeconds * 1000, Bytes(40, 'A'));
            RunDownload();
            const std::string& stored = files.files[keptName];
            EXPECT_EQ(stored, gapSeconds == 4 ? Bytes(40, 'a') + Bytes(40, 'A') : Bytes(40, 'a'));
            clock.AdvanceMs(10000);  // what was not taken is lost at the next open
        }
    }
}

TEST_F(DownloadRun, LengthFollowsEveryArrivalAndEndsAtTheFileSize) {
    std::string sent;
    for (int i = 0; i < 400; ++i) {  // about 2000 bytes a second, in small pieces
        std::string piece = Bytes(10, static_cast<char>('a' + i % 20));
        serial.Schedule(1000 + i * 5, piece);
        sent += piece;
    }
    RunDownload();
    std::vector<long> lengths = LengthsShown(StatusRowsLogged());
    ASSERT_EQ(lengths.size(), 400U);
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        EXPECT_EQ(lengths[i], static_cast<long>(10 * (i + 1))) << "arrival " << i;
    }
    EXPECT_EQ(files.files[kName], sent);
}

TEST_F(DownloadRun, ACountPastTwoGibibytesKeepsTheFileAndShowsItsLength) {
    // Two gibibytes are not written for real: the count is set to where they would have left
    // it, and the last 100 bytes carry it past 2^31.
    constexpr long long kTwoGibibytes = 1LL << 31;
    serial.Schedule(1500, Bytes(100, 'a'));
    serial.Schedule(2500, Bytes(100, 'A'));
    waiter.At(2000, [&] { DownloadProbe::CountWritten(download, kTwoGibibytes - 50); });
    RunDownload();
    EXPECT_EQ(keptName, kName);
    EXPECT_EQ(files.files[kName], Bytes(100, 'a') + Bytes(100, 'A'));
    EXPECT_FALSE(Logged(kName + " Deleted: Too short to keep"));
    const std::vector<std::string> rows = StatusRowsLogged();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().substr(48), " " + std::to_string(kTwoGibibytes + 50));
}

// The receiver stopped for 6 s (SIGSTOP, Ctrl+Z) while the monitor goes on sending: what came
// meanwhile waits in the port, and the line was never quiet. A stall after the last byte still
// ends the download at once.
TEST_F(DownloadRun, AStallOfTheReceiverEndsTheDownloadOnlyWhenTheLineWasQuiet) {
    struct Case {
        const char* what;
        std::int64_t lastArrivalMs;
        std::int64_t stallAtMs;
    };
    const Case cases[] = {
        {"stalled while the monitor sends", 15000, 3000},
        {"stalled after the last byte", 3000, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files.files.clear();
        const std::int64_t start = clock.MonotonicMs();
        std::string sent;
        for (std::int64_t at = 1000; at <= c.lastArrivalMs; at += 50) {
            std::string piece = Bytes(20, static_cast<char>('a' + at / 50 % 26));
            serial.Schedule(start + at, piece);
            sent += piece;
        }
        waiter.At(start + c.stallAtMs, [&] { clock.AdvanceMs(6000); });
        RunDownload();
        EXPECT_EQ(files.files[keptName].size(), sent.size());
        EXPECT_TRUE(files.files[keptName] == sent) << "the kept bytes differ from the sent ones";
        // The quiet end: about 4 s after the last byte or the stall, then the closing pause.
        const std::int64_t quietFrom = std::max(c.lastArrivalMs, c.stallAtMs + 6000);
        EXPECT_LT(clock.MonotonicMs() - start, quietFrom + 5000 + 2000 + 1000);
        clock.AdvanceMs(10000);
    }
}

TEST_F(DownloadRun, EachArrivalIsInTheFileAtOnceAndTheKeptFileIsSyncedAtTheEnd) {
    // 60 bytes, fewer than ever made a write before, then 0.5 s of quiet: a program killed
    // now must have them on disk already.
    serial.Schedule(1500, Bytes(60, 'a'));
    serial.Schedule(3000, Bytes(5, 'A'));
    std::vector<std::string> seen;
    waiter.At(2000, [&] { seen.push_back(files.files[kName]); });
    waiter.At(3001, [&] {
        seen.push_back(files.files[kName]);
        seen.push_back(files.synced.count(kName) != 0 ? "synced early" : "");
    });
    RunDownload();
    const std::string all = Bytes(60, 'a') + Bytes(5, 'A');
    EXPECT_EQ(seen, (std::vector<std::string>{Bytes(60, 'a'), all, ""}));
    EXPECT_EQ(files.files[kName], all);
    EXPECT_EQ(files.synced[kName], all);
}

// Ctrl+C, SIGTERM or a closed terminal during a download: the program ends, but only after
// the download has ended as it would have.
TEST_F(DownloadRun, ASignalKeepsEverythingReceivedThenEndsTheProgram) {
    struct Case {
        const char* what;
        std::string inBuffer;  // read from the port before the signal
        std::string inPort;    // still in the port's queue when it comes
        bool kept;
    };
    const Case cases[] = {
        {"60 bytes and 30 waiting in the port", Bytes(60, 'a'), Bytes(30, 'A'), true},
        {"25 bytes in all", Bytes(20, 'a'), Bytes(5, 'A'), true},
        {"24 bytes in all", Bytes(20, 'a'), Bytes(4, 'A'), false},
        {"nothing received", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        files.files.clear();
        files.synced.clear();
        const std::int64_t start = clock.MonotonicMs();
        if (!c.inBuffer.empty()) serial.Schedule(start + 1500, c.inBuffer);
        if (!c.inPort.empty()) serial.Schedule(start + 2500, c.inPort);
        waiter.At(start + 2500, [] { throw InterruptRequested{SIGINT}; });
        int signal = 0;
        try {
            RunDownload();
        } catch (const InterruptRequested& interrupt) {
            signal = interrupt.signal;
        }
        EXPECT_EQ(signal, SIGINT);
        if (c.kept) {
            EXPECT_EQ(files.files[kName], c.inBuffer + c.inPort);
            EXPECT_EQ(files.synced[kName], c.inBuffer + c.inPort);
            EXPECT_EQ(download.newDataFileName(), kName);
        } else {
            EXPECT_EQ(files.files.count(kName), 0U);
            EXPECT_EQ(download.newDataFileName(), "");
        }
        EXPECT_FALSE(files.IsOpen(Channel::Download));
        EXPECT_FALSE(serial.IsOpen());
        clock.AdvanceMs(10000);
    }
}

TEST_F(DownloadRun, AllNamesOfTheDayTakenIsShownWhileTheDownloadGoesOn) {
    for (int i = 0; i < 53; ++i) files.files["R031231" + NameSuffix(i) + ".DAT"] = "old";
    const std::string request = "Remove Multiple Data Files named: R031231$$.DAT";
    serial.Schedule(1500, Bytes(100));
    std::vector<std::string> shown;
    std::vector<std::string> portRows;
    for (std::int64_t at : {1000, 2600, 6500}) {
        waiter.At(at, [&] {
            shown.push_back(console.RowText(6));
            portRows.push_back(console.RowText(2));
        });
    }
    RunDownload();
    EXPECT_EQ(shown, std::vector<std::string>(3, request));
    // The port row holds the port and its options alone, no remains of the request.
    EXPECT_EQ(portRows, std::vector<std::string>(3, "COM1:19200,N,8,1,CS0,DS0,CD0,IR4"));
    EXPECT_EQ(files.files["R031231BA.DAT"], Bytes(100));
}

TEST_F(DownloadRun, KeysTypedDuringTheClosingPausesAreDropped) {
    // The second Esc, meant for a screen that has already ended, must not reach the menu,
    // where it would end the program: after a download (2 s) and after the port menu (1 s).
    struct Case {
        const char* what;
        void (*run)(Download&);
        std::int64_t pauseMs;
    };
    const Case cases[] = {{"download", [](Download& dl) { DownloadNewData(dl); }, 2000},
                          {"port menu", ConfigureComPort, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int64_t start = clock.MonotonicMs();
        console.PushKey(keys::kEsc, start + 1000);
        console.PushKey(keys::kEsc, start + 1300);
        console.PushKey('a', start + 1000 + c.pauseMs - 100);
        c.run(download);
        EXPECT_FALSE(console.KeysLeft());
        EXPECT_GE(clock.MonotonicMs(), start + 1000 + c.pauseMs);
    }
}

TEST_F(DownloadRun, StatusRowsAndMessagesFollowTheDownload) {
    serial.Schedule(2500, Bytes(100));
    RunDownload();
    std::vector<std::string> rows = StatusRowsLogged();
    ASSERT_FALSE(rows.empty());
    // Drawn before the port opens, and left idle by the first tick (quiet time 10 or 11).
    EXPECT_EQ(rows.front().substr(0, 47), "12:00:00  Com Idle   COM1: 19200   R031231.DAT");
    EXPECT_EQ(rows.front().size(), 46U);  // no "Length" until the first write
    auto has = [&](const std::string& state) {
        return std::any_of(rows.begin(), rows.end(),
                           [&](const std::string& row) { return row.substr(10, 11) == state; });
    };
    EXPECT_TRUE(has("Com Active "));
    EXPECT_TRUE(has("File Done  "));
    EXPECT_EQ(rows.back().substr(10, 11), "File Done  ");  // shown through the closing pause
    EXPECT_EQ(rows.back().substr(48), " 100");
    std::vector<std::string> messages;
    for (const auto& line : console.lineLog) {
        if (line == kWaiting || line == kDownloading || line == "Download End" ||
            line.rfind("   New Download File: ", 0) == 0) {
            messages.push_back(line);
        }
    }
    EXPECT_EQ(messages, (std::vector<std::string>{kWaiting, kDownloading, "Download End",
                                                  "   New Download File: " + kName}));
    EXPECT_EQ(console.RowText(1).substr(2, 11), "Tarvex V1.4");
}

TEST_F(DownloadRun, EscWhileIdleDeletesTheEmptyFile) {
    console.PushKey(keys::kEsc, 3000);
    RunDownload();
    EXPECT_TRUE(files.files.empty());
    EXPECT_EQ(keptName, "");
    EXPECT_TRUE(Logged(kName + " Deleted: Too short to keep"));
    EXPECT_EQ(StatusRowsLogged().back().substr(10, 11), "Com Off    ");
    for (const auto& line : console.lineLog)
        EXPECT_EQ(line.find("New Download File"), std::string::npos);
    EXPECT_GE(clock.MonotonicMs(), 5000);  // the two-second pause
}

TEST_F(DownloadRun, EscDuringATransferKeepsEverythingReceived) {
    // 30 bytes sit in the buffer (below the write threshold) and 40 more reach the port just as
    // Esc is pressed: all 70 are kept.
    serial.Schedule(1500, Bytes(30, 'a'));
    serial.Schedule(2600, Bytes(40, 'A'));
    console.PushKey(keys::kEsc, 2600);
    RunDownload();
    EXPECT_EQ(files.files[kName], Bytes(30, 'a') + Bytes(40, 'A'));
    EXPECT_EQ(keptName, kName);
}

// A tty reports at most 4,095 bytes waiting and takes more from its driver only as they are
// read. Esc or a signal right after a burst keeps every byte the port had accepted, including
// those that reach the queue within 100 ms of the one before; a monitor that goes on sending
// holds the end back by about a second.
TEST_F(DownloadRun, TheEndOfADownloadReadsThePortUntilItStaysEmpty) {
    struct Arrival {
        std::int64_t atMs;
        std::string bytes;
    };
    struct Case {
        const char* what;
        std::vector<Arrival> arrivals;
        bool signal;  // SIGTERM instead of Esc, at 2600
        std::size_t kept;
    };
    const std::string burst = Bytes(11776);
    std::vector<Arrival> stillSending;
    for (int i = 0; i < 200; ++i) stillSending.push_back({2600 + 50 * i, Bytes(100)});
    const std::vector<Case> cases = {
        {"11,776 bytes as Esc is pressed", {{2600, burst}}, false, 11776},
        {"the same before a signal", {{2600, burst}}, true, 11776},
        {"the rest reaching the queue later",
         {{2600, burst.substr(0, 4095)},
          {2630, burst.substr(4095, 4095)},
          {2720, burst.substr(8190)}},
         false,
         11776},
        {"bytes after 100 quiet ms",
         {{2600, burst.substr(0, 4095)}, {2750, burst.substr(4095)}},
         false,
         4095},
        // Read from 2600 until 3600: the 100 bytes of 2600, 2650, ... 3550.
        {"a monitor still sending", stillSending, false, 2000},
    };
    serial.reportsAtMost = 4095;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files.files.clear();
        const std::int64_t start = clock.MonotonicMs();
        std::string sent;
        for (const Arrival& a : c.arrivals) {
            serial.Schedule(start + a.atMs, a.bytes);
            sent += a.bytes;
        }
        if (c.signal) {
            waiter.At(start + 2600, [] { throw InterruptRequested{SIGTERM}; });
        } else {
            console.PushKey(keys::kEsc, start + 2600);
        }
        try {
            RunDownload();
            EXPECT_FALSE(c.signal);
        } catch (const InterruptRequested&) {
            EXPECT_TRUE(c.signal);
        }
        ASSERT_EQ(files.files.count(kName), 1U);
        EXPECT_EQ(files.files[kName], sent.substr(0, c.kept));
        clock.AdvanceMs(20000);
    }
}

TEST_F(DownloadRun, DeviceLostMidTransferIsReopenedOnceASecondIntoTheSameFile) {
    serial.Schedule(1000, Bytes(80, 'a'));
    serial.Schedule(4200, Bytes(80, 'A'));
    waiter.At(1500, [&] {
        serial.FailNextPoll(failure::kDeviceIo);
        serial.FailOpens(2, failure::kDeviceIo, "/dev/ttyS0: the device has gone");
    });
    RunDownload();
    // Opened at the start, reopened at once on the error and twice more a second apart.
    EXPECT_EQ(serial.openedPaths.size(), 4U);
    EXPECT_EQ(files.files[kName], Bytes(80, 'a') + Bytes(80, 'A'));
    EXPECT_TRUE(Logged("/dev/ttyS0: the device has gone"));
    auto gone = std::find(console.lineLog.begin(), console.lineLog.end(),
                          "/dev/ttyS0: the device has gone");
    EXPECT_NE(std::find(gone, console.lineLog.end(), kDownloading), console.lineLog.end());
}

TEST_F(DownloadRun, PortThatWillNotOpenIsRetriedOnceASecondAndEscStillLeaves) {
    serial.FailOpens(3, failure::kDeviceIo, "Cannot open /dev/ttyS0: permission denied");
    console.PushKey(keys::kEsc, 5500);
    RunDownload();
    // Tried at 0, 1, 2 and 3 seconds; the fourth try opened it.
    EXPECT_EQ(serial.openedPaths.size(), 4U);
    auto failed = std::find(console.lineLog.begin(), console.lineLog.end(),
                            "Cannot open /dev/ttyS0: permission denied");
    ASSERT_NE(failed, console.lineLog.end());
    EXPECT_NE(std::find(failed, console.lineLog.end(), kWaiting), console.lineLog.end());
    EXPECT_EQ(keptName, "");
}

// The one adapter of a machine with no UART, as port discovery finds it.
FoundSerialPort OneFtdiAdapter() {
    FoundSerialPort port;
    port.comNumber = 1;
    port.devicePath = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0";
    port.node = "/dev/ttyUSB0";
    port.product = "FT232R USB UART";
    return port;
}

TEST_F(DownloadRun, AFoundAdapterIsCom1AndIsWaitedForUnderItsNameWhenPulledOut) {
    serial.foundPorts = {OneFtdiAdapter()};
    serial.Schedule(1000, Bytes(80, 'a'));
    serial.Schedule(4200, Bytes(80, 'A'));
    waiter.At(1500, [&] {
        serial.foundPorts.clear();  // gone from the machine: its by-id link went with it
        serial.FailNextPoll(failure::kDeviceIo);
        serial.FailOpens(2, failure::kDeviceIo, "gone", OpenTrouble::NoDevice);
    });
    RunDownload();
    ASSERT_EQ(serial.openedPaths.size(), 4U);
    for (const auto& path : serial.openedPaths) EXPECT_EQ(path, OneFtdiAdapter().devicePath);
    EXPECT_EQ(files.files[kName], Bytes(80, 'a') + Bytes(80, 'A'));
    EXPECT_TRUE(Logged("COM1 (FT232R USB UART) is gone; plug it in again"));
    EXPECT_TRUE(Logged("COM1 = " + OneFtdiAdapter().devicePath));
    // The rows the download screen has always had are as they were.
    EXPECT_TRUE(Logged("COM1:19200,N,8,1,CS0,DS0,CD0,IR4"));
}

TEST_F(DownloadRun, ANumberThatStandsForNothingIsNotOpenedAndTheFoundPortsAreNamed) {
    serial.foundPorts = {OneFtdiAdapter()};
    download.UsePort("COM2:", "19200");
    console.PushKey(keys::kEsc, 2500);
    RunDownload();
    EXPECT_TRUE(serial.openedPaths.empty());
    EXPECT_TRUE(Logged("COM2: no such port; found COM1 (FT232R USB UART)"));
    EXPECT_TRUE(Logged("COM2 = no such port (see tarvex --list-ports)"));
}

TEST_F(DownloadRun, FullDiskEndsTheProgramWithItsMessage) {
    files.writeBudget = 50;
    serial.Schedule(1000, Bytes(100));
    try {
        RunDownload();
        FAIL() << "the download went on with a full disk";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.lastMessage, "Disk full -Program Interrupted");
    }
    EXPECT_EQ(console.RowText(23), "Disk full -Program Interrupted");
}

class MidnightDownload : public DownloadTest {
  protected:
    MidnightDownload() : DownloadTest(23 * 3600 + 59 * 60 + 58) {}
};

TEST_F(MidnightDownload, QuietTimeHoldsAcrossMidnightAndTheNameKeepsTheStartDay) {
    // The last bytes come just before midnight; the quiet time is counted after it.
    serial.Schedule(500, Bytes(50, 'a'));
    serial.Schedule(1500, Bytes(50, 'A'));
    waiter.At(2500, [&] { clock.SetDate({1, 1, 2004}); });
    RunDownload();
    EXPECT_EQ(files.files[kName], Bytes(50, 'a') + Bytes(50, 'A'));
    EXPECT_LT(clock.MonotonicMs(), 12000);  // ended by quiet time, not by the fake's limit
}

}  // namespace
}  // namespace tarvex::testing

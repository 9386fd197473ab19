#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/failure_codes.h"
#include "platform/files_posix.h"
#include "platform/serial_termios.h"
#include "platform/signal_watch.h"
#include "platform/waiter_poll.h"

namespace tarvex {
namespace {

namespace fs = std::filesystem;

// Each test runs in a fresh temporary folder as its working directory, as the program does.
class PosixFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/tarvex-files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        previous_ = fs::current_path();
        fs::current_path(folder_);
    }
    void TearDown() override {
        files.CloseAll();
        fs::current_path(previous_);
        fs::remove_all(folder_);
    }
    static std::string Content(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void Make(const std::string& name, const std::string& content) {
        std::ofstream(name, std::ios::binary) << content;
    }

    PosixFileSystem files;
    fs::path folder_;
    fs::path previous_;
};

TEST_F(PosixFiles, CreateNewNeverOverwritesAnExistingFile) {
    Make("R031231.DAT", "keep me");
    EXPECT_EQ(files.CreateNew(Channel::Download, "R031231.DAT"), failure::kFileExists);
    EXPECT_EQ(files.Write(Channel::Download, std::string("lost")), failure::kBadFileName);
    files.CloseAll();
    EXPECT_EQ(Content("R031231.DAT"), "keep me");
}

TEST_F(PosixFiles, PatchAtAnEarlierWritePositionKeepsEverythingElse) {
    ASSERT_EQ(files.CreateNew(Channel::Csv, "F00012.CSV"), failure::kNone);
    ASSERT_EQ(files.Write(Channel::Csv, std::string("Duration ??.??\r\n")), failure::kNone);
    std::int64_t durationAt = -1;
    ASSERT_EQ(files.WritePosition(Channel::Csv, durationAt), failure::kNone);
    EXPECT_EQ(durationAt, 16);      // counts bytes still gathered in memory
    std::string body(100000, 'x');  // more than one gathered block
    ASSERT_EQ(files.Write(Channel::Csv, body), failure::kNone);
    ASSERT_EQ(files.MoveWritePosition(Channel::Csv, 9), failure::kNone);
    ASSERT_EQ(files.Write(Channel::Csv, std::string("01.30")), failure::kNone);
    ASSERT_EQ(files.Close(Channel::Csv), failure::kNone);
    EXPECT_EQ(Content("F00012.CSV"), "Duration 01.30\r\n" + body);
}

TEST_F(PosixFiles, DownloadBytesReachTheDiskAtOnce) {
    // Received bytes exist nowhere else: a program killed after the write must not lose them.
    ASSERT_EQ(files.CreateNew(Channel::Download, "R031231.DAT"), failure::kNone);
    ASSERT_EQ(files.Write(Channel::Download, std::string(71, '\x1a')), failure::kNone);
    EXPECT_EQ(fs::file_size("R031231.DAT"), 71U);
    ASSERT_EQ(files.Write(Channel::Download, std::string(3, '\r')), failure::kNone);
    EXPECT_EQ(Content("R031231.DAT"), std::string(71, '\x1a') + "\r\r\r");
}

TEST_F(PosixFiles, ReadingGivesTheBytesUnchangedAndZeroAtTheEnd) {
    const std::string bytes("\x00\x1A\r\n\xFF", 5);
    Make("R1.DAT", bytes);
    ASSERT_EQ(files.OpenForReading(Channel::Data, "R1.DAT"), failure::kNone);
    std::uint8_t buffer[16];
    std::size_t got = 0;
    ASSERT_EQ(files.Read(Channel::Data, buffer, sizeof buffer, got), failure::kNone);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), bytes);
    ASSERT_EQ(files.Read(Channel::Data, buffer, sizeof buffer, got), failure::kNone);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(files.OpenForReading(Channel::Data, "MISSING.DAT"), failure::kFileNotFound);
}

TEST_F(PosixFiles, DataFileSearchMatchesAnyCaseAndLeavesOutFoldersAndHiddenFiles) {
    for (const char* name : {"R990512.DAT", "r990513.dat", "Mixed.Dat", "notes.txt", "DAT",
                             ".HIDDEN.DAT", "R.DAT.bak"}) {
        Make(name, "x");
    }
    fs::create_directory("FOLDER.DAT");
    std::vector<std::string> names;
    ASSERT_EQ(files.ListDataFiles(names), failure::kNone);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Mixed.Dat", "R990512.DAT", "r990513.dat"}));
}

TEST_F(PosixFiles, ReplaceWholeLeavesNoTemporaryBehind) {
    Make("TARVEX.CFG", "COM1: 19200");
    ASSERT_EQ(files.ReplaceWhole("TARVEX.CFG", "COM2: 9600"), failure::kNone);
    EXPECT_EQ(Content("TARVEX.CFG"), "COM2: 9600");
    EXPECT_FALSE(fs::exists("TARVEX.CFG.new"));
}

TEST_F(PosixFiles, ANameTooLongForTheFileSystemIsABadFileName) {
    EXPECT_EQ(files.CreateNew(Channel::Csv, std::string(NAME_MAX + 1, 'F')), failure::kBadFileName);
    EXPECT_EQ(files.CreateNew(Channel::Csv, "NO_SUCH_FOLDER/F1.CSV"), failure::kFileNotFound);
}

TEST(FileErrnoMapping, EachErrnoGivesItsFailureCode) {
    const std::pair<int, std::uint16_t> cases[] = {
        {0, failure::kNone},
        {ENOENT, failure::kFileNotFound},
        {ENOSPC, failure::kDiskFull},
        {EDQUOT, failure::kDiskFull},
        {EFBIG, failure::kDiskFull},
        {ENAMETOOLONG, failure::kBadFileName},
        {EISDIR, failure::kBadFileName},
        {EMFILE, failure::kTooManyFiles},
        {ENFILE, failure::kTooManyFiles},
        {EACCES, failure::kWriteProtected},
        {EROFS, failure::kWriteProtected},
        {ENXIO, failure::kDriveNotReady},
        {ENOMEDIUM, failure::kDriveNotReady},
        {EIO, failure::kMediaError},
        {ENOTDIR, failure::kPathNotFound},
        {EEXIST, failure::kFileExists},
        {EPROTO, failure::kMediaError},  // anything unforeseen still ends the program
    };
    for (const auto& [errnoValue, code] : cases) {
        EXPECT_EQ(failure::FromFileErrno(errnoValue), code) << "errno " << errnoValue;
    }
}

// A pseudo-terminal pair stands in for the cable: the test writes on the master side, the
// port under test reads the slave side.
class PseudoTerminalPort : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[128];
        ASSERT_EQ(::openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        slavePath_ = name;
    }
    void TearDown() override {
        port.Close();
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
    }
    void Send(const std::string& bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Waits on the port's descriptor as the program does, up to a second in all.
    std::string Receive(std::size_t expected) {
        std::string received;
        for (int tries = 0; tries < 20 && received.size() < expected; ++tries) {
            pollfd pfd{port.WaitDescriptor(), POLLIN, 0};
            ::poll(&pfd, 1, 50);
            std::uint8_t buffer[64];
            std::size_t got = 0;
            EXPECT_EQ(port.Read(buffer, sizeof buffer, got), failure::kNone);
            received.append(reinterpret_cast<char*>(buffer), got);
        }
        return received;
    }

    TermiosSerialPort port;
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

TEST_F(PseudoTerminalPort, ControlBytesArriveUnchanged) {
    ASSERT_EQ(port.Open(slavePath_, 19200), failure::kNone) << port.OpenFailureText();
    const std::string bytes("\x00\x0D\x0A\x1A\x11\x13\x7F\xFF", 8);
    Send(bytes);
    EXPECT_EQ(Receive(bytes.size()), bytes);
    std::size_t waiting = 99;
    EXPECT_EQ(port.BytesWaiting(waiting), failure::kNone);
    EXPECT_EQ(waiting, 0u);
}

TEST_F(PseudoTerminalPort, BytesWaitingCountsWhatHasArrived) {
    ASSERT_EQ(port.Open(slavePath_, 9600), failure::kNone) << port.OpenFailureText();
    Send("$A,1*00\r\n");
    pollfd pfd{port.WaitDescriptor(), POLLIN, 0};
    ASSERT_EQ(::poll(&pfd, 1, 1000), 1);
    std::size_t waiting = 0;
    EXPECT_EQ(port.BytesWaiting(waiting), failure::kNone);
    EXPECT_EQ(waiting, 9u);
}

TEST_F(PseudoTerminalPort, AClosedPeerIsADeviceErrorNotSilence) {
    ASSERT_EQ(port.Open(slavePath_, 19200), failure::kNone) << port.OpenFailureText();
    ::close(slave_);
    slave_ = -1;
    ::close(master_);
    master_ = -1;
    std::size_t waiting = 0;
    EXPECT_EQ(port.BytesWaiting(waiting), failure::kDeviceIo);
    std::uint8_t buffer[8];
    std::size_t got = 0;
    EXPECT_EQ(port.Read(buffer, sizeof buffer, got), failure::kDeviceIo);
    EXPECT_EQ(got, 0u);
}

TEST_F(PseudoTerminalPort, ASecondOpenOfTheSameDeviceIsRefusedAsInUse) {
    ASSERT_EQ(port.Open(slavePath_, 19200), failure::kNone) << port.OpenFailureText();
    TermiosSerialPort other;
    EXPECT_EQ(other.Open(slavePath_, 19200), failure::kSerialFault);
    EXPECT_EQ(other.OpenFailureText(), slavePath_ + ": in use by another program");
    EXPECT_FALSE(other.IsOpen());
    EXPECT_EQ(other.WaitDescriptor(), -1);
    port.Close();
    EXPECT_EQ(other.Open(slavePath_, 19200), failure::kNone) << other.OpenFailureText();
}

TEST_F(PseudoTerminalPort, SleepLastsItsTimeWhateverArrivesButNotThroughASignal) {
    ASSERT_EQ(port.Open(slavePath_, 19200), failure::kNone) << port.OpenFailureText();
    SignalWatch signals;
    PollWaiter waiter(port, signals);
    Send("bytes that must not cut the sleep short");
    auto start = std::chrono::steady_clock::now();
    waiter.Sleep(60);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
    std::size_t waiting = 0;
    EXPECT_EQ(port.BytesWaiting(waiting), failure::kNone);
    EXPECT_GT(waiting, 0u);  // still there to be read

    ASSERT_EQ(::raise(SIGHUP), 0);
    EXPECT_THROW(waiter.Sleep(60'000), InterruptRequested);
}

TEST(SerialOpenFailures, AreReportedInPlainWordsNamingTheDevice) {
    TermiosSerialPort port;
    EXPECT_EQ(port.Open("/dev/tarvex-no-such-port", 19200), failure::kSerialFault);
    EXPECT_EQ(port.OpenFailureText(), "/dev/tarvex-no-such-port: no such device");
    EXPECT_EQ(port.Open("/dev/null", 19200), failure::kSerialFault);
    EXPECT_EQ(port.OpenFailureText(), "/dev/null: not a serial device");
    EXPECT_EQ(SerialOpenFailureText("/dev/ttyUSB0", EACCES),
              "/dev/ttyUSB0: permission denied (join the dialout group, then log in again)");
    std::size_t waiting = 0;
    EXPECT_EQ(port.BytesWaiting(waiting), failure::kDeviceIo);
}

TEST(SignalWatchTest, AWatchedSignalIsThrownAtTheNextCheckInsteadOfKilling) {
    SignalWatch signals;
    EXPECT_NO_THROW(signals.ThrowIfPending());
    ASSERT_EQ(::raise(SIGTERM), 0);
    pollfd pfd{signals.Descriptor(), POLLIN, 0};
    EXPECT_EQ(::poll(&pfd, 1, 1000), 1);
    try {
        signals.ThrowIfPending();
        ADD_FAILURE() << "no InterruptRequested";
    } catch (const InterruptRequested& interrupt) {
        EXPECT_EQ(interrupt.signal, SIGTERM);
    }
    EXPECT_NO_THROW(signals.ThrowIfPending());
}

}  // namespace
}  // namespace tarvex

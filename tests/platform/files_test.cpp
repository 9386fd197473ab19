/*
 * Runs the Linux file layer, serial port, waiter and signal watch against the real kernel: files
 * in a temporary folder, a pseudo-terminal instead of a device, and signals raised in the test
 * process itself. For failures the kernel won't produce on demand, a test first puts its own
 * functions into a PosixCalls table, then builds a layer from it with Layer(). Such a function
 * sets errno and returns the failing value as the system call would, and the test checks the
 * Failure code that comes out, what is left on disk, or both. File names are relative, so they
 * depend on the working directory that the fixture sets.
 */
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
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/failure_codes.h"
#include "platform/linux/files_posix.h"
#include "platform/linux/serial_termios.h"
#include "platform/linux/signal_watch.h"
#include "platform/linux/waiter_poll.h"

namespace tarvex {
namespace {

namespace fs = std::filesystem;

// Each test runs in a fresh temporary folder as its working directory, as the program does.
class PosixFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char pattern[] = "/tmp/tarvex-files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        previous_ = fs::current_path();
        fs::current_path(folder_);
    }
    void TearDown() override {
        // Open files go first, then the process leaves the folder, and only then is it deleted. A
        // process whose working directory has been removed can't ask for its current path, which
        // the next SetUp does.
        files.CloseAll();
        fs::current_path(previous_);
        fs::remove_all(folder_);
    }
    // A missing file reads as an empty string, so comparing with non-empty content also proves
    // that the file exists.
    static std::string Content(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The stream is a temporary that is closed at the end of the statement, so the bytes can be
    // read on the next line. An existing file is emptied first, which lets a loop reset its file
    // on each round.
    static void Make(const std::string& name, const std::string& content) {
        std::ofstream(name, std::ios::binary) << content;
    }

    PosixFileSystem files;
    fs::path folder_;
    fs::path previous_;
};

TEST_F(PosixFiles, ANameTooLongForTheFileSystemIsABadFileName) {
    // NAME_MAX is the longest single name Linux takes, so one more byte is refused as
    // ENAMETOOLONG.
    EXPECT_EQ(files.CreateNew(Channel::Csv, std::string(NAME_MAX + 1, 'F')), failure::kBadFileName);
    // A missing folder gives ENOENT, the same errno as a missing file, hence kFileNotFound;
    // kPathNotFound belongs to ENOTDIR.
    EXPECT_EQ(files.CreateNew(Channel::Csv, "NO_SUCH_FOLDER/F1.CSV"), failure::kFileNotFound);
}

TEST_F(PosixFiles, ReplaceWholeNeverFollowsALinkPlantedAtATemporaryName) {
    Make("outside", "not yours");
    Make("TARVEX.CFG", "COM1: 19200");
    // A save that opened this name without care would write through the link and overwrite the
    // file named outside.
    fs::create_symlink(folder_ / "outside", "TARVEX.CFG.new");
    ASSERT_EQ(files.ReplaceWhole("TARVEX.CFG", "COM2: 9600"), failure::kNone);
    EXPECT_EQ(Content("outside"), "not yours");
    // symlink_status looks at the name itself. Following links here would hide the case where the
    // link had been renamed onto the settings file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("TARVEX.CFG")));
    EXPECT_EQ(Content("TARVEX.CFG"), "COM2: 9600");
    // A folder is listed in no fixed order, so the names are sorted before comparing; capitals
    // come before small letters. The three names show that the link was left alone and that no
    // other temporary remains.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder_)) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"TARVEX.CFG", "TARVEX.CFG.new", "outside"}));
}

TEST_F(PosixFiles, OnlyARegularFileIsOpenedAndNothingElseHoldsTheOpen) {
    ASSERT_EQ(::mkfifo("TARVEX.CFG", 0644), 0);  // no writer: a blocking open would wait for ever
    ::alarm(10);
    // If either open blocked, the alarm set above would end the test program after 10 seconds
    // instead of letting it hang.
    EXPECT_EQ(files.OpenForReading(Channel::Config, "TARVEX.CFG"), failure::kBadFileName);
    // This one opens at once but has no end, so avoiding a blocking open isn't enough: the kind of
    // file has to be checked too.
    EXPECT_EQ(files.OpenForReading(Channel::Data, "/dev/zero"), failure::kBadFileName);
    ::alarm(0);
    std::uint8_t byte = 0;
    std::size_t got = 0;
    EXPECT_EQ(files.Read(Channel::Data, &byte, 1, got), failure::kBadFileName);  // left closed
}

TEST_F(PosixFiles, ANameThatExistsInAnyFormIsTaken) {
    ASSERT_EQ(::mkfifo("FIFO.DAT", 0644), 0);
    // Here kNone means that the name is taken. The locked file can't be opened by an ordinary
    // user, and the link below points to nothing, so a probe that opened the file or followed the
    // link would wrongly report a free name.
    Make("LOCKED.DAT", "x");
    fs::permissions("LOCKED.DAT", fs::perms::none);
    fs::create_symlink(folder_ / "nowhere", "DANGLING.DAT");
    for (const char* name : {"FIFO.DAT", "LOCKED.DAT", "DANGLING.DAT"}) {
        EXPECT_EQ(files.ProbeName(name), failure::kNone) << name;
    }
}

// The real file layer with some of its system calls replaced, each recorded in `log`.
class InjectedFiles : public PosixFiles {
  protected:
    PosixCalls calls;
    std::vector<std::string> log;

    PosixFileSystem Layer() { return PosixFileSystem(calls); }
    void LogOpens() {
        // The real open still runs; the log only notes what was asked for. A creating open counts
        // as exclusive only when O_EXCL and O_NOFOLLOW are both set, and if either is missing the
        // entry reads "may reuse".
        calls.open = [this](const char* path, int flags, mode_t mode) {
            int fd = ::open(path, flags, mode);
            log.push_back(std::string("open ") + ((flags & O_DIRECTORY) != 0 ? "folder" : "file"));
            if ((flags & O_CREAT) != 0) {
                log.back() += (flags & O_EXCL) != 0 && (flags & O_NOFOLLOW) != 0 ? " exclusive"
                                                                                 : " may reuse";
            }
            // Remembers the latest folder descriptor so that the fsync below can tell a folder
            // from a file. Descriptor numbers are reused, so this holds only while the file is
            // synced before the folder is opened, as in the sequences these tests expect.
            folderFd_ = (flags & O_DIRECTORY) != 0 ? fd : folderFd_;
            return fd;
        };
        calls.fsync = [this](int fd) {
            log.push_back(fd == folderFd_ ? "fsync folder" : "fsync file");
            return ::fsync(fd);
        };
        calls.rename = [this](const char* from, const char* to) {
            log.push_back("rename");
            return ::rename(from, to);
        };
    }
    // Static, so that lambdas which capture nothing can call it. It doesn't touch the descriptor,
    // which suits fsync; a replaced close has to close for real as well, or the descriptor would
    // leak.
    static std::function<int(int)> FailWith(int e) {
        return [e](int) {
            errno = e;
            return -1;
        };
    }

  private:
    // Neither a valid descriptor nor the -1 of a failed open, so no fsync is logged as a folder's
    // before a folder has been opened.
    int folderFd_ = -2;
};

TEST_F(InjectedFiles, WriteFailuresGiveTheirCodesAndShortWritesLoseNothing) {
    const std::pair<int, Failure> cases[] = {{ENOSPC, failure::kDiskFull},
                                             {EDQUOT, failure::kDiskFull},
                                             {EIO, failure::kMediaError},
                                             {EACCES, failure::kWriteProtected}};
    for (const auto& [e, code] : cases) {
        SCOPED_TRACE(e);
        // Each write takes at most 3 bytes; after 7 bytes the disk fails with e.
        std::size_t written = 0;
        // A structured binding can't be captured directly in C++17, so e is copied under its own
        // name. The counter is captured by reference and outlives the layer, which is declared
        // later in the same round.
        calls.write = [&written, e = e](int fd, const void* bytes, std::size_t count) -> ssize_t {
            if (written >= 7) {
                errno = e;
                return -1;
            }
            // Written straight through, "ABCDE" goes as 3 and 2 bytes. Of "FGHIJ" only min(5, 3, 7
            // - 5) = 2 bytes fit, and the next call fails, leaving "ABCDEFG".
            std::size_t n = std::min<std::size_t>({count, 3, 7 - written});
            written += n;
            return ::write(fd, bytes, n);
        };
        // CreateNew needs a free name, and the previous round left its file behind.
        fs::remove("R031231.DAT");
        PosixFileSystem layer = Layer();
        ASSERT_EQ(layer.CreateNew(Channel::Download, "R031231.DAT"), failure::kNone);
        EXPECT_EQ(layer.Write(Channel::Download, std::string("ABCDE")), failure::kNone);
        EXPECT_EQ(layer.Write(Channel::Download, std::string("FGHIJ")), code);
        EXPECT_EQ(layer.Close(Channel::Download), failure::kNone);
        EXPECT_EQ(Content("R031231.DAT"), "ABCDEFG");
    }
}

TEST_F(InjectedFiles, AWriteThatTakesNothingIsAFullDiskNotASpin) {
    // A result of 0 sets no errno, so a loop that only looked for -1 would go on asking for ever.
    calls.write = [](int, const void*, std::size_t) -> ssize_t { return 0; };
    PosixFileSystem layer = Layer();
    ASSERT_EQ(layer.CreateNew(Channel::Download, "R031231.DAT"), failure::kNone);
    EXPECT_EQ(layer.Write(Channel::Download, std::string("ABC")), failure::kDiskFull);
}

// The Csv channel gathers small writes, so Write succeeds although the disk is full and the error
// first shows at Close. The channel must be given up even then: a second close of the same
// descriptor number could hit a file opened since.
TEST_F(InjectedFiles, GatheredCsvBytesThatCannotBeFlushedFailTheCloseAndTheFileIsStillClosed) {
    int closes = 0;
    calls.write = [](int, const void*, std::size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    calls.close = [&closes](int fd) {
        ++closes;
        return ::close(fd);
    };
    PosixFileSystem layer = Layer();
    ASSERT_EQ(layer.CreateNew(Channel::Csv, "F00012.CSV"), failure::kNone);
    EXPECT_EQ(layer.Write(Channel::Csv, std::string("line\r\n")), failure::kNone);  // gathered
    EXPECT_EQ(layer.Close(Channel::Csv), failure::kDiskFull);
    EXPECT_EQ(layer.Close(Channel::Csv), failure::kNone);  // nothing left open to close again
    EXPECT_EQ(closes, 1);
}

TEST_F(InjectedFiles, CloseAndSyncFailuresGiveTheirCodes) {
    // Only the first pair spells out its type; the list takes its element type from it, and the
    // other braces convert to that.
    for (const auto& [e, code] : {std::pair<int, Failure>{EIO, failure::kMediaError},
                                  {ENOSPC, failure::kDiskFull},
                                  {EDQUOT, failure::kDiskFull}}) {
        SCOPED_TRACE(e);
        fs::remove("F00012.CSV");
        // Each half starts from a fresh table, so the failing close of one can't disturb the
        // failing fsync of the other.
        calls = PosixCalls{};
        calls.close = [e = e](int fd) {
            ::close(fd);
            // Set after the real close, which could change errno. The descriptor is gone although
            // an error is reported, which is how Linux treats a close that fails with EIO.
            errno = e;
            return -1;
        };
        PosixFileSystem closing = Layer();
        ASSERT_EQ(closing.CreateNew(Channel::Csv, "F00012.CSV"), failure::kNone);
        EXPECT_EQ(closing.Close(Channel::Csv), code);

        fs::remove("R031231.DAT");
        calls = PosixCalls{};
        calls.fsync = FailWith(e);
        PosixFileSystem syncing = Layer();
        ASSERT_EQ(syncing.CreateNew(Channel::Download, "R031231.DAT"), failure::kNone);
        EXPECT_EQ(syncing.Sync(Channel::Download), code);
    }
}

TEST_F(InjectedFiles, AFailedSaveKeepsTheOldSettingsAndLeavesNoTemporary) {
    struct Case {
        const char* what;
        std::function<void(PosixCalls&)> inject;
        Failure code;
    };
    // Each case breaks a different step of the save. When the rename is refused the temporary is
    // already complete, so this case shows that it is removed even at the last step.
    const Case cases[] = {
        {"rename refused",
         [](PosixCalls& c) {
             c.rename = [](const char*, const char*) {
                 errno = EACCES;
                 return -1;
             };
         },
         failure::kWriteProtected},
        {"disk full",
         [](PosixCalls& c) {
             c.write = [](int, const void*, std::size_t) -> ssize_t {
                 errno = ENOSPC;
                 return -1;
             };
         },
         failure::kDiskFull},
        {"fsync fails", [](PosixCalls& c) { c.fsync = FailWith(EIO); }, failure::kMediaError},
        {"close fails",
         [](PosixCalls& c) {
             c.close = [](int fd) {
                 ::close(fd);
                 errno = EIO;
                 return -1;
             };
         },
         failure::kMediaError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Rewritten on every round, so one case that damaged the settings can't spoil the next.
        Make("TARVEX.CFG", "old");
        calls = PosixCalls{};
        c.inject(calls);
        EXPECT_EQ(Layer().ReplaceWhole("TARVEX.CFG", "new"), c.code);
        EXPECT_EQ(Content("TARVEX.CFG"), "old");
        // The iterator skips the dot entries, so a count of 1 means that only TARVEX.CFG is left.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
    }
}

TEST_F(InjectedFiles, ASaveIsWrittenExclusivelySyncedRenamedAndItsFolderSynced) {
    LogOpens();
    ASSERT_EQ(Layer().ReplaceWhole("TARVEX.CFG", "COM2: 9600"), failure::kNone);
    // The order is what protects the settings. Without the sync before the rename, a crash could
    // leave the name on a file whose bytes never reached the disk; without the folder's sync after
    // it, the rename itself could be lost.
    EXPECT_EQ(log, (std::vector<std::string>{"open file exclusive", "fsync file", "rename",
                                             "open folder", "fsync folder"}));
}

TEST_F(InjectedFiles, SyncMakesANewFileAndItsFolderEntryDurable) {
    LogOpens();
    PosixFileSystem layer = Layer();
    ASSERT_EQ(layer.CreateNew(Channel::Download, "R031231.DAT"), failure::kNone);
    ASSERT_EQ(layer.Write(Channel::Download, std::string("bytes")), failure::kNone);
    ASSERT_EQ(layer.Sync(Channel::Download), failure::kNone);
    // Syncing a file doesn't guarantee that its name is on disk, so a newly created file needs its
    // folder synced as well, though nothing is renamed here.
    EXPECT_EQ(log, (std::vector<std::string>{"open file exclusive", "fsync file", "open folder",
                                             "fsync folder"}));
    EXPECT_EQ(Content("R031231.DAT"), "bytes");
}

TEST_F(InjectedFiles, ReadingByteByByteCostsOneSystemCallPerBlock) {
    std::string bytes;
    // Because 7 is odd, i * 7 runs through all 256 byte values before it repeats, so zero, line
    // ends and 0xFF are all covered and a lost or doubled byte shows up.
    for (int i = 0; i < 5000; ++i) bytes.push_back(static_cast<char>(i * 7));
    Make("R1.DAT", bytes);
    int reads = 0;
    calls.read = [&reads](int fd, void* buffer, std::size_t count) {
        ++reads;
        return ::read(fd, buffer, count);
    };
    PosixFileSystem layer = Layer();
    ASSERT_EQ(layer.OpenForReading(Channel::Data, "R1.DAT"), failure::kNone);
    std::string back;
    std::uint8_t byte = 0;
    std::size_t got = 0;
    // The end of the file shows as got staying below 1, so the loop makes 5001 calls for 5000
    // bytes, and these may cost no more than two system calls.
    while (layer.Read(Channel::Data, &byte, 1, got) == failure::kNone && got == 1) {
        back.push_back(static_cast<char>(byte));
    }
    EXPECT_EQ(back, bytes);
    EXPECT_LE(reads, 2);  // one block, then the end of the file
}

TEST_F(InjectedFiles, ReadAtGoesOnThroughSignalsAndShortReadsUntilTheEnd) {
    Make("R1.DAT", "0123456789abcdef");
    int calls_made = 0;
    calls.pread = [&calls_made](int fd, void* buffer, std::size_t count, off_t offset) -> ssize_t {
        // Odd calls are interrupted and even ones give at most 3 bytes. From offset 4 there are 12
        // bytes, so it takes four short reads and an empty one, each after an interruption, and
        // the offset has to advance by what really arrived.
        if (++calls_made % 2 == 1) {
            errno = EINTR;
            return -1;
        }
        return ::pread(fd, buffer, std::min<std::size_t>(count, 3), offset);
    };
    PosixFileSystem layer = Layer();
    ASSERT_EQ(layer.OpenForReading(Channel::Data, "R1.DAT"), failure::kNone);
    char buffer[16] = {};
    std::size_t got = 0;
    ASSERT_EQ(layer.ReadAt(Channel::Data, 4, reinterpret_cast<std::uint8_t*>(buffer), 16, got),
              failure::kNone);
    EXPECT_EQ(std::string(buffer, got), "456789abcdef");
}

TEST_F(InjectedFiles, ReadAndListingFailuresGiveTheirCodes) {
    Make("R1.DAT", "data");
    calls.read = [](int, void*, std::size_t) -> ssize_t {
        errno = EIO;
        return -1;
    };
    calls.pread = [](int, void*, std::size_t, off_t) -> ssize_t {
        errno = EIO;
        return -1;
    };
    calls.opendir = [](const char*) -> DIR* {
        errno = EACCES;
        return nullptr;
    };
    // open isn't replaced, so the file opens normally and the errors come from the reads
    // themselves.
    PosixFileSystem layer = Layer();
    ASSERT_EQ(layer.OpenForReading(Channel::Data, "R1.DAT"), failure::kNone);
    std::uint8_t buffer[8];
    std::size_t got = 0;
    EXPECT_EQ(layer.Read(Channel::Data, buffer, sizeof buffer, got), failure::kMediaError);
    EXPECT_EQ(layer.ReadAt(Channel::Data, 1, buffer, sizeof buffer, got), failure::kMediaError);
    std::vector<std::string> names;
    EXPECT_EQ(layer.ListDataFiles(names), failure::kWriteProtected);
}

TEST_F(InjectedFiles, AListingCutShortByAReadErrorFailsInsteadOfGivingTheNamesSoFar) {
    Make("R1.DAT", "data");
    Make("R2.DAT", "data");
    // The real entries until the first data file has been given, then an input/output error.
    bool gaveOne = false;
    // readdir returns null both at the end and on an error, and only errno tells them apart. A
    // listing that ignored it would pass off a partial list as complete.
    calls.readdir = [&gaveOne](DIR* dir) -> dirent* {
        if (gaveOne) {
            errno = EIO;
            return nullptr;
        }
        dirent* entry = ::readdir(dir);
        // The dot entries may come first, so only a name starting with R counts as a data file
        // given.
        gaveOne = entry != nullptr && entry->d_name[0] == 'R';
        return entry;
    };
    std::vector<std::string> names;
    EXPECT_EQ(Layer().ListDataFiles(names), failure::kMediaError);
    // Shows that the error came after a name had been given, not on a listing that was still
    // empty.
    EXPECT_TRUE(gaveOne);
}

TEST(FileErrnoMapping, EachErrnoGivesItsFailureCode) {
    const std::pair<int, Failure> cases[] = {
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
        // Gives both ends and the path of the slave, which the port under test opens for itself.
        ASSERT_EQ(::openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        slavePath_ = name;
    }
    void TearDown() override {
        port.Close();
        // A test that closes an end itself sets it to -1, since a second close could hit a reused
        // descriptor number.
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
    }
    void Send(const std::string& bytes) {
        // A failed ASSERT leaves only Send; the calling test goes on.
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Waits on the port's descriptor as the program does, up to a second in all.
    std::string Receive(std::size_t expected) {
        std::string received;
        // 20 waits of 50 ms make the second. The result of poll is ignored on purpose: after a
        // timeout, Read is expected to succeed with no bytes.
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
    // The length is given because the first byte is zero, which would otherwise end the string.
    // Carriage return, XON, XOFF and DEL are bytes that a terminal in its usual line mode may
    // translate, swallow or act on.
    const std::string bytes("\x00\x0D\x0A\x1A\x11\x13\x7F\xFF", 8);
    Send(bytes);
    EXPECT_EQ(Receive(bytes.size()), bytes);
    // Starts at a wrong value, so the 0 checked below must come from the call.
    std::size_t waiting = 99;
    EXPECT_EQ(port.BytesWaiting(waiting), failure::kNone);
    EXPECT_EQ(waiting, 0u);
}

TEST_F(PseudoTerminalPort, BytesWaitingCountsWhatHasArrived) {
    ASSERT_EQ(port.Open(slavePath_, 9600), failure::kNone) << port.OpenFailureText();
    Send("$A,1*00\r\n");
    pollfd pfd{port.WaitDescriptor(), POLLIN, 0};
    // Waits for the bytes to cross the pair before counting them: 7 characters and the line end
    // make 9.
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
    // With the peer gone no byte can arrive any more, and a count of 0 would look like a quiet
    // line and keep a caller waiting.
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
    // A refused open leaves nothing behind: no open state and no descriptor to wait on. The same
    // object can then open the device once the holder has closed it.
    EXPECT_FALSE(other.IsOpen());
    EXPECT_EQ(other.WaitDescriptor(), -1);
    port.Close();
    EXPECT_EQ(other.Open(slavePath_, 19200), failure::kNone) << other.OpenFailureText();
}

TEST_F(PseudoTerminalPort, SleepLastsItsTimeWhateverArrivesButNotThroughASignal) {
    ASSERT_EQ(port.Open(slavePath_, 19200), failure::kNone) << port.OpenFailureText();
    SignalWatch signals;
    PollWaiter waiter(port, signals);
    // Sent before the sleep, so the port is already readable and a sleep that woke on input would
    // return early.
    Send("bytes that must not cut the sleep short");
    auto start = std::chrono::steady_clock::now();
    waiter.Sleep(60);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
    std::size_t waiting = 0;
    EXPECT_EQ(port.BytesWaiting(waiting), failure::kNone);
    EXPECT_GT(waiting, 0u);  // still there to be read

    // The watch already exists, so the signal is held instead of killing the process. It is
    // pending before the sleep starts, and the long sleep has to end by throwing.
    ASSERT_EQ(::raise(SIGHUP), 0);
    EXPECT_THROW(waiter.Sleep(60'000), InterruptRequested);
}

TEST(SerialOpenFailures, AreReportedInPlainWordsNamingTheDevice) {
    TermiosSerialPort port;
    EXPECT_EQ(port.Open("/dev/tarvex-no-such-port", 19200), failure::kSerialFault);
    EXPECT_EQ(port.OpenFailureText(), "/dev/tarvex-no-such-port: no such device");
    // This opens without error but is no terminal, so the refusal has to come from a check after
    // the open.
    EXPECT_EQ(port.Open("/dev/null", 19200), failure::kSerialFault);
    EXPECT_EQ(port.OpenFailureText(), "/dev/null: not a serial device");
    // Called directly with the errno, because root would never be refused here.
    EXPECT_EQ(SerialOpenFailureText("/dev/ttyUSB0", EACCES),
              "/dev/ttyUSB0: permission denied (join the dialout group, then log in again)");
    std::size_t waiting = 0;
    // No open succeeded, and a closed port reports an error, not zero bytes waiting.
    EXPECT_EQ(port.BytesWaiting(waiting), failure::kDeviceIo);
}

// Each of these would kill the test program if it were not watched.
TEST(SignalWatchTest, EverySignalThatEndsTheProgramIsThrownAtTheNextCheckInsteadOfKilling) {
    SignalWatch signals;
    EXPECT_NO_THROW(signals.ThrowIfPending());
    for (int sent : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGABRT,
                     SIGXCPU, SIGPROF, SIGRTMIN, SIGRTMAX}) {
        SCOPED_TRACE(sent);
        ASSERT_EQ(::raise(sent), 0);
        pollfd pfd{signals.Descriptor(), POLLIN, 0};
        EXPECT_EQ(::poll(&pfd, 1, 1000), 1);
        // Caught by hand because EXPECT_THROW would not let the signal number be compared.
        try {
            signals.ThrowIfPending();
            ADD_FAILURE() << "no InterruptRequested";
        } catch (const InterruptRequested& interrupt) {
            EXPECT_EQ(interrupt.signal, sent);
        }
        // One throw uses up the signal, so the next round starts with nothing pending.
        EXPECT_NO_THROW(signals.ThrowIfPending());
    }
}

}  // namespace
}  // namespace tarvex

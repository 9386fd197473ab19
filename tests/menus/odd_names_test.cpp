// The program's procedures on a real folder holding names that exist but are no usable file: a
// folder, a FIFO, a file the user may not read. Run as an ordinary user, since root may read
// anything; nothing may end the program, overwrite a name, or wait for ever.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "conversion/decompress_driver.h"
#include "conversion/output_naming.h"
#include "decoding/name_suffix.h"
#include "doubles/console_memory.h"
#include "doubles/serial_fake.h"
#include "download/download_naming.h"
#include "download/port_config.h"
#include "menus/chooser.h"
#include "menus/main_program.h"
#include "menus/program_state.h"
#include "platform/linux/files_posix.h"

namespace tarvex {
namespace {

namespace fs = std::filesystem;

enum class Kind { Folder, Fifo, Unreadable };
// The order counts: the index of a kind picks the suffix in the download naming test, so folder,
// FIFO and unreadable file get no suffix, A and B.
constexpr Kind kKinds[] = {Kind::Folder, Kind::Fifo, Kind::Unreadable};

const char* KindName(Kind kind) {
    return kind == Kind::Folder ? "folder" : kind == Kind::Fifo ? "FIFO" : "unreadable file";
}

const char* ReasonFor(Kind kind) {
    return kind == Kind::Unreadable ? "permission denied" : "not a regular file";
}

class OddNames : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/tarvex-odd-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        // mkdtemp opens the folder to its maker alone; with these permissions the ordinary user
        // can create files in it too.
        fs::permissions(folder_, fs::perms::all);
        previous_ = fs::current_path();
        fs::current_path(folder_);
        SetStartingValues(ps);
        // A FIFO opened the blocking way would hold the test for ever: fail it instead.
        ::alarm(20);
    }
    void TearDown() override {
        ::alarm(0);
        files.CloseAll();
        // Root's rights come back first, since an ordinary user may not change the mode of root's
        // folder. Then read permission is restored, which one test takes away, because remove_all
        // has to list the folder.
        BecomeRootAgain();
        fs::current_path(previous_);
        fs::permissions(folder_, fs::perms::owner_all);
        fs::remove_all(folder_);
    }

    // Root reads every file, so the unreadable case needs an ordinary user; the effective ids
    // are dropped and taken back in TearDown.
    bool BecomeOrdinaryUser() {
        if (::geteuid() != 0) return true;
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr) return false;
        // The group goes first: once the user id is dropped, the process may no longer change its
        // group freely. BecomeRootAgain takes them back in the opposite order for the same reason.
        if (::setegid(nobody->pw_gid) != 0 || ::seteuid(nobody->pw_uid) != 0) return false;
        dropped_ = true;
        return true;
    }
    void BecomeRootAgain() {
        if (!dropped_) return;
        EXPECT_EQ(::seteuid(0), 0);
        EXPECT_EQ(::setegid(0), 0);
        dropped_ = false;
    }
    static void Make(const std::string& name, Kind kind) {
        if (kind == Kind::Folder) {
            fs::create_directory(name);
        } else if (kind == Kind::Fifo) {
            ASSERT_EQ(::mkfifo(name.c_str(), 0666), 0);
        } else {
            // A settings line of 16 bytes that differs from what the settings test chooses, so
            // values taken from it would show there.
            std::ofstream(name) << "\"COM2:\",\"9600\"\r\n";
            fs::permissions(name, fs::perms::none);
        }
    }
    static void Remove(const std::string& name) { fs::remove(name); }

    FakeClock clock;  // 31 December 2003
    MemoryConsole console{&clock};
    PosixFileSystem files;
    FakeSerialPort serial{clock};
    FakeWaiter waiter{clock, &serial};
    Platform platform{console, files, clock, serial, waiter};
    ProgramState ps{platform};
    fs::path folder_;
    fs::path previous_;
    bool dropped_ = false;
};

// A macro because GTEST_SKIP returns from the function it stands in, which must be the test
// itself.
#define AS_ORDINARY_USER() \
    if (!BecomeOrdinaryUser()) GTEST_SKIP() << "running as root and cannot become user nobody"

TEST_F(OddNames, DownloadNamingPassesOverANameThatExistsInAnyForm) {
    for (Kind kind : kKinds) Make(std::string("R031231") + NameSuffix(int(kind)) + ".DAT", kind);
    AS_ORDINARY_USER();
    CreateDownloadFile(ps.download);
    EXPECT_EQ(ps.download.newDataFileName(), "R031231C.DAT");
    EXPECT_TRUE(ps.download.dataFileOpen());
    EXPECT_TRUE(fs::is_directory("R031231.DAT"));
    EXPECT_TRUE(fs::is_fifo("R031231A.DAT"));
    // The size can be had without permission to read the file; 16 bytes is the length Make wrote.
    EXPECT_EQ(fs::file_size("R031231B.DAT"), 16U);
}

TEST_F(OddNames, CsvNamingPassesOverANameThatExistsInAnyForm) {
    Make("F00012.CSV", Kind::Folder);
    Make("F00012A.CSV", Kind::Fifo);
    Make("F00012B.CSV", Kind::Unreadable);
    AS_ORDINARY_USER();
    const CsvFileChoice choice =
        MakeCsvFileName(files, Channel::Csv, 12, FailurePolicy::InTurn(ps.session.failures));
    EXPECT_EQ(choice.csvFileName, "F00012C.CSV");
    EXPECT_TRUE(choice.Created());
}

TEST_F(OddNames, AnUnusableSettingsFileKeepsTheSettingsAndSaysSo) {
    for (Kind kind : kKinds) {
        SCOPED_TRACE(KindName(kind));
        // The pass before may have dropped root's rights; they are taken back so that each pass
        // makes its file as the same user.
        BecomeRootAgain();
        Remove("TARVEX.CFG");
        Make("TARVEX.CFG", kind);
        AS_ORDINARY_USER();
        ps.download.UsePort("COM3:", "19200");
        // Folder and FIFO give the same message, so without clearing, the FIFO pass could succeed
        // on the row left by the folder pass.
        console.Clear();
        ReadPortConfig(ps.download);
        EXPECT_EQ(ps.download.port().portName, "COM3:");
        EXPECT_EQ(ps.download.port().baudText, "19200");
        EXPECT_EQ(console.RowText(23),
                  std::string("TARVEX.CFG not used (") + ReasonFor(kind) + "): settings kept");
    }
}

TEST_F(OddNames, AnArchivedFileThatCannotBeReadIsNamedAndTheMenuGoesOn) {
    for (Kind kind : kKinds) {
        SCOPED_TRACE(KindName(kind));
        BecomeRootAgain();
        Remove("R990512.DAT");
        Make("R990512.DAT", kind);
        AS_ORDINARY_USER();
        DeCompressDataFile(ps, "R990512.DAT");  // as the menu calls it
        EXPECT_EQ(console.RowText(22), std::string("Cannot read R990512.DAT: ") + ReasonFor(kind));
        EXPECT_EQ(console.RowText(1).substr(0, 8), "\xCD\xCDTarvex");
    }
}

TEST_F(OddNames, AFolderThatCannotBeListedIsNamedAndTheMenuGoesOn) {
    std::ofstream("R990512.DAT") << "data";
    // Write and execute stay, read goes: names in the folder can still be reached, but listing it
    // fails. This comes before the drop to an ordinary user, as only the owner or root may change
    // the mode.
    fs::permissions(folder_, fs::perms::owner_write | fs::perms::owner_exec |
                                 fs::perms::group_write | fs::perms::group_exec |
                                 fs::perms::others_write | fs::perms::others_exec);
    AS_ORDINARY_USER();
    EXPECT_EQ(ChooseArchivedFile(ps), std::nullopt);
    EXPECT_EQ(console.RowText(22), "Cannot list " + folder_.string() + ": permission denied");
}

}  // namespace
}  // namespace tarvex

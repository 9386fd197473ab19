/*
 * Exercises Win32FileSystem on real files, often setting up a state with raw Win32 calls or
 * standard streams and then checking the failure code and what is left on disk. The fixture makes
 * a scratch folder the working directory, so the relative names in its tests resolve there. Device
 * names, long paths and error mapping are checked without the fixture, from tables and literal
 * paths. A test that holds a file through its own handle closes it before TearDown deletes the
 * folder.
 */
#include "platform/windows/files_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/failure_codes.h"
#include "platform/windows/win32_errors.h"

namespace tarvex {
namespace {

namespace fs = std::filesystem;

// Each test runs in a fresh temporary folder as its working directory, as the program does.
class Win32Files : public ::testing::Test {
  protected:
    // The process id and the test name in the folder name keep test programs that run at the same
    // time apart.
    void SetUp() override {
        previous_ = fs::current_path();
        folder_ = fs::temp_directory_path() /
                  ("tarvex-files-" + std::to_string(::GetCurrentProcessId()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a run that ended before TearDown can have left this folder;
        // its files would upset the exact listings below.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        fs::current_path(folder_);
    }
    // The order matters: Windows does not delete a folder that is some process's working
    // directory, so the files are closed and the old directory restored first.
    void TearDown() override {
        files.CloseAll();
        fs::current_path(previous_);
        fs::remove_all(folder_);
    }
    // Reads in binary mode, so line ends compare byte for byte. A file that cannot be opened gives
    // an empty string, the same as an empty file.
    static std::string Content(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The temporary stream closes at the end of the statement, so the content is on disk and the
    // file unheld when the caller goes on.
    static void Make(const std::string& name, const std::string& content) {
        std::ofstream(name, std::ios::binary) << content;
    }

    Win32FileSystem files;
    fs::path folder_;
    fs::path previous_;
};

TEST_F(Win32Files, NamesAreTakenWhateverTheirCase) {
    // Names match whatever their case, as on every Windows file system.
    Make("R031231.DAT", "keep me");
    // A name already taken still probes as kNone; it is CreateNew that reports the clash.
    EXPECT_EQ(files.ProbeName("r031231.dat"), failure::kNone);
    EXPECT_EQ(files.CreateNew(Channel::Download, "r031231.dat"), failure::kFileExists);
    files.CloseAll();
    // Read from disk, not through the object: the refused CreateNew must not have truncated the
    // file.
    EXPECT_EQ(Content("R031231.DAT"), "keep me");
}

TEST_F(Win32Files, ANameWindowsCannotHoldGivesItsCode) {
    // A missing folder and a forbidden character have separate codes; the question mark is a
    // wildcard that Windows allows in no file name.
    EXPECT_EQ(files.CreateNew(Channel::Csv, "NO_SUCH_FOLDER\\F1.CSV"), failure::kPathNotFound);
    EXPECT_EQ(files.CreateNew(Channel::Csv, "F1?.CSV"), failure::kBadFileName);
}

TEST_F(Win32Files, AFileOpenInAnotherProgramCanStillBeRead) {
    Make("R1.DAT", "data");
    // As a spreadsheet holds a file: open for writing, sharing reading only.
    HANDLE other = ::CreateFileW(L"R1.DAT", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    // Windows checks sharing both ways: the other handle already has write access, so this open
    // succeeds only if it shares writing itself.
    EXPECT_EQ(files.OpenForReading(Channel::Data, "R1.DAT"), failure::kNone);
    files.CloseAll();
    ::CloseHandle(other);
}

TEST_F(Win32Files, DataFileSearchLeavesOutHiddenAndSystemFilesButNotReadOnlyOnes) {
    for (const char* name : {"R990512.DAT", "HIDDEN.DAT", "SYSTEM.DAT", "READONLY.DAT"}) {
        Make(name, "x");
    }
    ::SetFileAttributesW(L"HIDDEN.DAT", FILE_ATTRIBUTE_HIDDEN);
    ::SetFileAttributesW(L"SYSTEM.DAT", FILE_ATTRIBUTE_SYSTEM);
    ::SetFileAttributesW(L"READONLY.DAT", FILE_ATTRIBUTE_READONLY);
    std::vector<std::string> names;
    ASSERT_EQ(files.ListDataFiles(names), failure::kNone);
    // The order in which a search returns names depends on the file system, so they are sorted
    // before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"R990512.DAT", "READONLY.DAT"}));
    ::SetFileAttributesW(L"READONLY.DAT", FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Win32Files, ANameTheSearchListsOpensAgainWhateverItsCharacters) {
    // Names convert through UTF-8, whatever the code page (the manifest makes it UTF-8 too, for
    // what the C library hands over), so a Greek letter is as good as an ASCII one.
    ASSERT_EQ(::GetACP(), static_cast<UINT>(CP_UTF8));
    // Western code page 1252 has the accented e but not the omega, so a conversion through that
    // page would lose the second name.
    for (const wchar_t* name : {L"Flug \u00e9t\u00e9.DAT", L"\u03a9mega.DAT"}) {
        HANDLE file = ::CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ::WriteFile(file, "abc", 3, &written, nullptr);
        ::CloseHandle(file);
    }
    std::vector<std::string> names;
    ASSERT_EQ(files.ListDataFiles(names), failure::kNone);
    // The sort goes by UTF-8 bytes as unsigned values: F is 46 hex and the omega starts with CE,
    // so the Flug name comes first.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names, (std::vector<std::string>{"Flug \xC3\xA9t\xC3\xA9.DAT", "\xCE\xA9mega.DAT"}));
    for (const std::string& name : names) {
        // The second pass opens the same channel with no close in between, and this must succeed
        // too.
        ASSERT_EQ(files.OpenForReading(Channel::Data, name), failure::kNone) << name;
        std::uint8_t buffer[8];
        std::size_t got = 0;
        // Asking for 8 bytes of a 3-byte file is no failure: the code stays kNone and the count
        // tells how much arrived.
        ASSERT_EQ(files.Read(Channel::Data, buffer, sizeof buffer, got), failure::kNone);
        EXPECT_EQ(got, 3u);
    }
}

TEST_F(Win32Files, ADeviceNameIsNoDataFile) {
    // NUL opens in every folder and reads as empty: it would pass for a data file of no flights.
    EXPECT_EQ(files.OpenForReading(Channel::Data, "NUL"), failure::kBadFileName);
    std::uint8_t byte = 0;
    std::size_t got = 0;
    // The refused open leaves nothing to read on the channel, and the read reports the name's code
    // again.
    EXPECT_EQ(files.Read(Channel::Data, &byte, 1, got), failure::kBadFileName);
}

TEST(Win32DeviceNames, TheLastNameOfAPathIsADeviceNameByItsPartBeforeADot) {
    // What counts is the part after the last backslash, slash or colon, up to the dot, without
    // trailing spaces and in any case. "Aux .csv" comes down to AUX and is reserved, while
    // "NUL\R1.DAT" comes down to R1 and is not. COM and LPT need exactly one digit, and the
    // superscript one, bytes C2 B9, counts as a digit.
    const std::pair<const char*, bool> cases[] = {
        {"NUL", true},           {"nul", true},     {"AUX.DAT", true},    {"Aux .csv", true},
        {"out\\COM1.CSV", true}, {"C:LPT9", true},  {"d/prn.html", true}, {"COM\xC2\xB9", true},
        {"CONOUT$", true},       {"COM10", false},  {"NULL", false},      {"LPT", false},
        {"NUL\\R1.DAT", false},  {"R1.AUX", false}, {"CON-1.DAT", false},
    };
    for (const auto& [name, reserved] : cases) {
        EXPECT_EQ(win32::IsReservedDeviceName(name), reserved) << name;
    }
}

TEST_F(Win32Files, ADeviceNameIsRefusedForEveryNewFileAndSaidSo) {
    for (const char* name : {"AUX.DAT", "NUL", "con", "COM1.CSV", "out\\LPT1"}) {
        // The folder "out" does not exist, yet "out\LPT1" gives kReservedName and not
        // kPathNotFound: the device name decides first.
        EXPECT_EQ(files.CreateNew(Channel::Download, name), failure::kReservedName) << name;
        EXPECT_EQ(files.ReplaceWhole(name, "x"), failure::kReservedName) << name;
    }
    EXPECT_EQ(FileFailureReason(failure::kReservedName),
              "a device name that Windows reserves in every folder, not a file");
    EXPECT_TRUE(fs::is_empty(fs::current_path()));
}

TEST_F(Win32Files, AFileAnotherProgramHoldsWithoutSharingIsInUse) {
    Make("R1.DAT", "data");
    // A share mode of 0 refuses any other open for reading, writing or deletion until this handle
    // closes.
    HANDLE other = ::CreateFileW(L"R1.DAT", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(files.OpenForReading(Channel::Data, "R1.DAT"), failure::kFileInUse);
    EXPECT_EQ(files.Delete("R1.DAT"), failure::kFileInUse);
    EXPECT_EQ(files.ReplaceWhole("R1.DAT", "new"), failure::kFileInUse);
    EXPECT_EQ(FileFailureReason(failure::kFileInUse), "in use by another program");
    ::CloseHandle(other);
    // Checked only after the other handle is closed, since the stream in Content could not open
    // the file before.
    EXPECT_EQ(Content("R1.DAT"), "data");
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

// The settings file is saved through a temporary name 13 characters longer than its own, so a
// folder whose path leaves room for the name but not for the temporary one still takes it.
TEST_F(Win32Files, ReplacingAFileWorksWhereItsTemporaryNamePassesThePathLimit) {
    std::wstring deep = win32::LongPathForm(L"d");
    ASSERT_TRUE(::CreateDirectoryW(deep.c_str(), nullptr));
    // MAX_PATH is 260, so the loop runs until the prefixed path has at least 244 characters. Each
    // step adds 9, so a shorter start ends at 244 to 252. Without the 4-character prefix and with
    // the 11 of "\TARVEX.CFG", the settings path has 251 to 259: it fits, but 13 more make at
    // least 264.
    while (deep.size() < MAX_PATH - 16) {
        deep += L"\\abcdefgh";
        ASSERT_TRUE(::CreateDirectoryW(deep.c_str(), nullptr));
    }
    const std::wstring settings = deep.substr(4) + L"\\TARVEX.CFG";  // without \\?\ .
    ASSERT_LT(settings.size(), static_cast<std::size_t>(MAX_PATH));
    ASSERT_GE(settings.size() + 13, static_cast<std::size_t>(MAX_PATH));
    const std::string name = fs::path(settings).string();
    EXPECT_EQ(files.ReplaceWhole(name, "\"COM2:\",\"9600\"\r\n"), failure::kNone);
    // The first call creates the file and this one replaces it, so both cases run near the limit.
    EXPECT_EQ(files.ReplaceWhole(name, "\"COM1:\",\"19200\"\r\n"), failure::kNone);
    EXPECT_EQ(Content(name), "\"COM1:\",\"19200\"\r\n");
    WIN32_FIND_DATAW entry{};
    // FindFirstFileW returns this value when nothing matches, so no temporary file may remain.
    EXPECT_EQ(::FindFirstFileW((deep + L"\\*.tmp").c_str(), &entry), INVALID_HANDLE_VALUE);
}

TEST(Win32Paths, TheLongFormIsTheWholePathBehindItsPrefix) {
    const std::wstring here = fs::current_path().wstring();
    // Windows takes what follows the prefix literally, so the path must be made absolute, its ".."
    // resolved and its slashes turned beforehand. A network path swaps its two leading backslashes
    // for the UNC form, and a path that already has the prefix stays as it is.
    EXPECT_EQ(win32::LongPathForm(L"R1.DAT"), L"\\\\?\\" + here + L"\\R1.DAT");
    EXPECT_EQ(win32::LongPathForm(L"a\\..\\b/R1.DAT"), L"\\\\?\\" + here + L"\\b\\R1.DAT");
    EXPECT_EQ(win32::LongPathForm(L"\\\\server\\share\\R1.DAT"),
              L"\\\\?\\UNC\\server\\share\\R1.DAT");
    EXPECT_EQ(win32::LongPathForm(L"\\\\?\\C:\\R1.DAT"), L"\\\\?\\C:\\R1.DAT");
}

TEST_F(Win32Files, FolderNameIsTheWorkingFolder) {
    EXPECT_EQ(fs::path(files.FolderName()), fs::current_path());
}

TEST(WindowsErrorMapping, EachErrorGivesItsFailureCode) {
    // Several errors share one code, so the code does not lead back to the error: a full disk and
    // an exceeded quota both give kDiskFull.
    const std::pair<unsigned long, Failure> cases[] = {
        {ERROR_SUCCESS, failure::kNone},
        {ERROR_FILE_NOT_FOUND, failure::kFileNotFound},
        {ERROR_PATH_NOT_FOUND, failure::kPathNotFound},
        {ERROR_INVALID_DRIVE, failure::kPathNotFound},
        {ERROR_DISK_FULL, failure::kDiskFull},
        {ERROR_HANDLE_DISK_FULL, failure::kDiskFull},
        {1295, failure::kDiskFull},  // ERROR_DISK_QUOTA_EXCEEDED
        {ERROR_INVALID_NAME, failure::kBadFileName},
        {ERROR_FILENAME_EXCED_RANGE, failure::kBadFileName},
        {ERROR_TOO_MANY_OPEN_FILES, failure::kTooManyFiles},
        {ERROR_ACCESS_DENIED, failure::kWriteProtected},
        {ERROR_WRITE_PROTECT, failure::kWriteProtected},
        {ERROR_SHARING_VIOLATION, failure::kFileInUse},
        {ERROR_LOCK_VIOLATION, failure::kFileInUse},
        {ERROR_NOT_READY, failure::kDriveNotReady},
        {ERROR_DEV_NOT_EXIST, failure::kDriveNotReady},
        {ERROR_CRC, failure::kMediaError},
        {ERROR_HANDLE_EOF, failure::kReadPastEnd},
        {ERROR_FILE_EXISTS, failure::kFileExists},
        {ERROR_ALREADY_EXISTS, failure::kFileExists},
        {ERROR_INVALID_FUNCTION, failure::kMediaError},  // anything unforeseen ends the program
    };
    for (const auto& [error, code] : cases) {
        EXPECT_EQ(failure::FromWindowsError(error), code) << "error " << error;
    }
}

}  // namespace
}  // namespace tarvex

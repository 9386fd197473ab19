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
#include "tests/support/every_csv_channel.h"

namespace tarvex {
namespace {

namespace fs = std::filesystem;

// Each test runs in a fresh temporary folder as its working directory, as the program does.
class Win32Files : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = fs::current_path();
        folder_ = fs::temp_directory_path() /
                  ("tarvex-files-" + std::to_string(::GetCurrentProcessId()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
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

    Win32FileSystem files;
    fs::path folder_;
    fs::path previous_;
};

TEST_F(Win32Files, CreateNewNeverOverwritesAnExistingFileOrFolder) {
    Make("R031231.DAT", "keep me");
    EXPECT_EQ(files.CreateNew(Channel::Download, "R031231.DAT"), failure::kFileExists);
    // Names match whatever their case, as on every Windows file system.
    EXPECT_EQ(files.CreateNew(Channel::Download, "r031231.dat"), failure::kFileExists);
    EXPECT_EQ(files.Write(Channel::Download, std::string("lost")), failure::kBadFileName);
    fs::create_directory("F00001.CSV");
    EXPECT_EQ(files.CreateNew(Channel::Csv, "F00001.CSV"), failure::kFileExists);
    files.CloseAll();
    EXPECT_EQ(Content("R031231.DAT"), "keep me");
}

TEST_F(Win32Files, EveryByteValueIsWrittenAndReadUnchanged) {
    // Text mode would write LF as CR LF and stop reading at 0x1A.
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    const std::string bytes = all + "\n\r\n\x1a" + all;
    ASSERT_EQ(files.CreateNew(Channel::Download, "R031231.DAT"), failure::kNone);
    ASSERT_EQ(files.Write(Channel::Download, bytes), failure::kNone);
    // A download's bytes reach the file at once, before it is closed.
    EXPECT_EQ(fs::file_size("R031231.DAT"), bytes.size());
    ASSERT_EQ(files.Close(Channel::Download), failure::kNone);
    EXPECT_EQ(Content("R031231.DAT"), bytes);

    ASSERT_EQ(files.OpenForReading(Channel::Data, "R031231.DAT"), failure::kNone);
    std::vector<std::uint8_t> buffer(bytes.size() + 10);
    std::size_t got = 0;
    ASSERT_EQ(files.Read(Channel::Data, buffer.data(), buffer.size(), got), failure::kNone);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<long>(got)), bytes);
    ASSERT_EQ(files.Read(Channel::Data, buffer.data(), buffer.size(), got), failure::kNone);
    EXPECT_EQ(got, 0u);
}

TEST_F(Win32Files, PatchAtAnEarlierWritePositionKeepsEverythingElse) {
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

TEST_F(Win32Files, EveryCsvChannelWrittenFromItsOwnThreadAtOnceKeepsItsOwnBytes) {
    const std::vector<unsigned> failures = testing::WriteOnEveryCsvChannelAtOnce(files);
    for (int k = 0; k < kCsvChannelCount; ++k) {
        EXPECT_EQ(failures[static_cast<std::size_t>(k)], 0U) << "channel " << k;
        EXPECT_EQ(Content(testing::CsvChannelFileName(k)), testing::CsvChannelContent(k))
            << "channel " << k;
    }
}

TEST_F(Win32Files, OpeningFailuresGiveTheirCodes) {
    EXPECT_EQ(files.OpenForReading(Channel::Data, "MISSING.DAT"), failure::kFileNotFound);
    fs::create_directory("FOLDER.DAT");
    EXPECT_EQ(files.OpenForReading(Channel::Data, "FOLDER.DAT"), failure::kBadFileName);
    EXPECT_EQ(files.CreateNew(Channel::Csv, "NO_SUCH_FOLDER\\F1.CSV"), failure::kPathNotFound);
    EXPECT_EQ(files.CreateNew(Channel::Csv, "F1?.CSV"), failure::kBadFileName);
    EXPECT_EQ(files.Delete("MISSING.DAT"), failure::kFileNotFound);
}

TEST_F(Win32Files, AFileOpenInAnotherProgramCanStillBeRead) {
    Make("R1.DAT", "data");
    // As a spreadsheet holds a file: open for writing, sharing reading only.
    HANDLE other = ::CreateFileW(L"R1.DAT", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(files.OpenForReading(Channel::Data, "R1.DAT"), failure::kNone);
    files.CloseAll();
    ::CloseHandle(other);
}

TEST_F(Win32Files, DataFileSearchMatchesAnyCaseAndLeavesOutFoldersHiddenAndSystemFiles) {
    for (const char* name : {"R990512.DAT", "r990513.dat", "Mixed.Dat", "notes.txt", "flight.data",
                             "R.DAT.bak", "HIDDEN.DAT", "SYSTEM.DAT", "READONLY.DAT"}) {
        Make(name, "x");
    }
    ::SetFileAttributesW(L"HIDDEN.DAT", FILE_ATTRIBUTE_HIDDEN);
    ::SetFileAttributesW(L"SYSTEM.DAT", FILE_ATTRIBUTE_SYSTEM);
    ::SetFileAttributesW(L"READONLY.DAT", FILE_ATTRIBUTE_READONLY);
    fs::create_directory("FOLDER.DAT");
    std::vector<std::string> names;
    ASSERT_EQ(files.ListDataFiles(names), failure::kNone);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Mixed.Dat", "R990512.DAT", "READONLY.DAT",
                                               "r990513.dat"}));
    ::SetFileAttributesW(L"READONLY.DAT", FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Win32Files, ANameTheSearchListsOpensAgainWhateverItsCharacters) {
    // Names convert through UTF-8, whatever the code page (the manifest makes it UTF-8 too, for
    // what the C library hands over), so a Greek letter is as good as an ASCII one.
    ASSERT_EQ(::GetACP(), static_cast<UINT>(CP_UTF8));
    for (const wchar_t* name : {L"Flug \u00e9t\u00e9.DAT", L"\u03a9mega.DAT"}) {
        HANDLE file = ::CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ::WriteFile(file, "abc", 3, &written, nullptr);
        ::CloseHandle(file);
    }
    std::vector<std::string> names;
    ASSERT_EQ(files.ListDataFiles(names), failure::kNone);
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names, (std::vector<std::string>{"Flug \xC3\xA9t\xC3\xA9.DAT", "\xCE\xA9mega.DAT"}));
    for (const std::string& name : names) {
        ASSERT_EQ(files.OpenForReading(Channel::Data, name), failure::kNone) << name;
        std::uint8_t buffer[8];
        std::size_t got = 0;
        ASSERT_EQ(files.Read(Channel::Data, buffer, sizeof buffer, got), failure::kNone);
        EXPECT_EQ(got, 3u);
    }
}

TEST_F(Win32Files, ReplaceWholeReplacesTheOldFileAndLeavesNoTemporaryBehind) {
    Make("TARVEX.CFG", "COM1: 19200");
    // A file under the name a fixed temporary would have is neither used nor harmed.
    Make("TARVEX.CFG.new", "someone else's");
    ASSERT_EQ(files.ReplaceWhole("TARVEX.CFG", "COM2: 9600"), failure::kNone);
    EXPECT_EQ(Content("TARVEX.CFG"), "COM2: 9600");
    ASSERT_EQ(files.ReplaceWhole("NEW.CFG", "COM3: 9600"), failure::kNone);
    EXPECT_EQ(Content("NEW.CFG"), "COM3: 9600");
    EXPECT_EQ(Content("TARVEX.CFG.new"), "someone else's");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(".")) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"NEW.CFG", "TARVEX.CFG", "TARVEX.CFG.new"}));
}

TEST_F(Win32Files, ProbeNameSeesFilesAndFoldersAndOpensNothing) {
    Make("R1.DAT", "x");
    fs::create_directory("F00001.CSV");
    EXPECT_EQ(files.ProbeName("R1.DAT"), failure::kNone);
    EXPECT_EQ(files.ProbeName("r1.dat"), failure::kNone);
    EXPECT_EQ(files.ProbeName("F00001.CSV"), failure::kNone);
    EXPECT_EQ(files.ProbeName("R2.DAT"), failure::kFileNotFound);
    // Probing leaves the file free: it can be deleted at once.
    EXPECT_EQ(files.Delete("R1.DAT"), failure::kNone);
}

TEST_F(Win32Files, ADeviceNameIsNoDataFile) {
    // NUL opens in every folder and reads as empty: it would pass for a data file of no flights.
    EXPECT_EQ(files.OpenForReading(Channel::Data, "NUL"), failure::kBadFileName);
    std::uint8_t byte = 0;
    std::size_t got = 0;
    EXPECT_EQ(files.Read(Channel::Data, &byte, 1, got), failure::kBadFileName);
}

TEST_F(Win32Files, SyncWritesGatheredBytesBeforeTheClose) {
    ASSERT_EQ(files.CreateNew(Channel::Csv, "F00001.CSV"), failure::kNone);
    ASSERT_EQ(files.Write(Channel::Csv, std::string("line\r\n")), failure::kNone);
    EXPECT_EQ(fs::file_size("F00001.CSV"), 0u);  // still gathered
    ASSERT_EQ(files.Sync(Channel::Csv), failure::kNone);
    EXPECT_EQ(Content("F00001.CSV"), "line\r\n");
    ASSERT_EQ(files.Write(Channel::Csv, std::string("more\r\n")), failure::kNone);
    ASSERT_EQ(files.Close(Channel::Csv), failure::kNone);
    EXPECT_EQ(Content("F00001.CSV"), "line\r\nmore\r\n");
    EXPECT_EQ(files.Sync(Channel::Csv), failure::kBadFileName);
}

TEST_F(Win32Files, ReadsOfAnySizeAcrossTheReadAheadGiveEveryByteInOrder) {
    std::string bytes;
    for (int i = 0; i < 300000; ++i) bytes.push_back(static_cast<char>(i * 7 % 251));
    Make("R1.DAT", bytes);
    ASSERT_EQ(files.OpenForReading(Channel::Data, "R1.DAT"), failure::kNone);
    std::string got;
    const std::size_t sizes[] = {1, 7, 100000, 3, 70000};
    for (std::size_t i = 0; got.size() < bytes.size(); ++i) {
        std::vector<std::uint8_t> buffer(sizes[i % std::size(sizes)]);
        std::size_t n = 0;
        ASSERT_EQ(files.Read(Channel::Data, buffer.data(), buffer.size(), n), failure::kNone);
        ASSERT_GT(n, 0u);
        got.append(buffer.begin(), buffer.begin() + static_cast<long>(n));
    }
    EXPECT_EQ(got, bytes);
}

TEST_F(Win32Files, FolderNameIsTheWorkingFolder) {
    EXPECT_EQ(fs::path(files.FolderName()), fs::current_path());
}

TEST(WindowsErrorMapping, EachErrorGivesItsFailureCode) {
    const std::pair<unsigned long, std::uint16_t> cases[] = {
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
        {ERROR_SHARING_VIOLATION, failure::kWriteProtected},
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

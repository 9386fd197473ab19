/*
 * Checks how command-line text enters and leaves a program, and the version it carries, against
 * Windows itself: real folders for wildcards, the shell's parser for quoting, and the running
 * executable's own resource for the version. The tests share no state, but the wildcard test moves
 * the whole process to a scratch folder and has to move it back.
 */
#include "platform/program_text.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <charconv>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/windows/companion_command_line.h"
#include "platform/windows/win32_text.h"
#include "tarvex_version.h"

namespace tarvex {
namespace {

namespace fs = std::filesystem;

TEST(Win32Wildcards, PatternsBecomeTheirMatchesInNameOrderAndTheRestStay) {
    const fs::path previous = fs::current_path();
    const fs::path folder =
        fs::temp_directory_path() / ("tarvex-wildcards-" + std::to_string(::GetCurrentProcessId()));
    fs::remove_all(folder);
    fs::create_directories(folder / u8"Donn\u00e9es");
    fs::current_path(folder);
    // The long names of the last three end otherwise; their generated short names end in .DAT.
    for (const char8_t* name :
         {u8"R2.DAT", u8"R10.DAT", u8"Vol \u00e9t\u00e9.DAT", u8"notes.txt",
          u8"Donn\u00e9es/R1.DAT", u8"R030315.DATA", u8"R030315.DAT_old", u8"flight.data"}) {
        ::CloseHandle(::CreateFileW(fs::path(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    0, nullptr));
    }
    const std::string accented = "Vol \xC3\xA9t\xC3\xA9.DAT";
    // The literal is split because a hex escape takes in every hex digit that follows, and the "e"
    // of "es" is one.
    const std::string data =
        "Donn\xC3\xA9"
        "es";
    // Matches sort as text, so R10.DAT comes before R2.DAT. They keep the folder and separator as
    // typed, and a wildcard in the folder part expands too. A pattern without a match stays in
    // place as given. R030315.DATA must not match "*.DAT", though a Windows search can find it by
    // its short name.
    struct Case {
        std::vector<std::string> given, expanded;
    } cases[] = {
        {{"*.DAT"}, {"R10.DAT", "R2.DAT", accented}},
        {{"R?.DAT", "notes.txt"}, {"R2.DAT", "notes.txt"}},
        {{data + "\\*"}, {data + "\\R1.DAT"}},  // no "." or ".." of the folder
        {{data + "/R*"}, {data + "/R1.DAT"}},
        {{"*.dat"}, {"R10.DAT", "R2.DAT", accented}},
        {{"VOL \xC3\x89T*"}, {accented}},  // the accented letter in upper case
        {{"*\\R1.DAT"}, {data + "\\R1.DAT"}},
        {{"Donn*\\*.DAT", "R9*"}, {data + "\\R1.DAT", "R9*"}},
        {{"Nothing*.DAT", "R2.DAT"}, {"Nothing*.DAT", "R2.DAT"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ExpandWildcards(c.given), c.expanded) << c.given[0];
    // The process has to leave the folder before it can be deleted.
    fs::current_path(previous);
    fs::remove_all(folder);
}

// Explorer's Properties and installers read the version from the resource: it is project()'s.
// The command line a companion program is started with gives back, through the parse every
// program's arguments go through, the very arguments it was made of.
TEST(Win32CompanionCommandLine, TheProgramReadsBackItsArguments) {
    // Each awkward argument tests a quoting rule. The empty one vanishes unless quoted, and
    // backslashes are special only before a quote: two backslashes and a quote inside an argument
    // must be written as five backslashes and a quote.
    const std::vector<std::string> args{"C:\\Program Files\\Tarvex\\tarvex-report.exe",
                                        "--output",
                                        "C:\\Hangar folder\\page.html",
                                        "",
                                        "say \"hi\"",
                                        "trailing\\",
                                        "two \\\\\"",
                                        "C:\\Hangar\\R1.DAT",
                                        "Donn\xC3\xA9"
                                        "es"};
    std::wstring line;
    ASSERT_TRUE(win32::QuotedCommandLine(args, line));
    int count = 0;
    wchar_t** parsed = ::CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(parsed, nullptr);
    // The parser returns a single block that LocalFree releases, so the arguments are copied out
    // first.
    std::vector<std::string> back;
    for (int i = 0; i < count; ++i) {
        std::string arg;
        EXPECT_TRUE(win32::FromWide(parsed[i], arg));
        back.push_back(arg);
    }
    ::LocalFree(parsed);
    EXPECT_EQ(back, args);
}

TEST(Win32VersionResource, EveryProgramCarriesTheProjectVersion) {
    wchar_t self[MAX_PATH];
    ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    DWORD unused = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(self, &unused);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(::GetFileVersionInfoW(self, 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The query returns a pointer into block, not a copy, so block must outlive both fixed and
    // text.
    ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // Each 32-bit field packs two parts: 0x00010002 and 0x00030000 read as 1.2.3. The fourth part
    // is left out.
    const std::string version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(HIWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(version, kVersionNumber);
    wchar_t* text = nullptr;
    // The key names the language and code page of the strings: 0409 is US English and 04B0 is
    // 1200, Unicode.
    ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\StringFileInfo\\040904B0\\ProductVersion",
                                 reinterpret_cast<void**>(&text), &length));
    EXPECT_EQ(fs::path(text).u8string(),
              std::u8string(kVersionNumber.begin(), kVersionNumber.end()));
}

}  // namespace
}  // namespace tarvex

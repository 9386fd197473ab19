#include <windows.h>
// shellapi.h needs the types of windows.h first.
#include <shellapi.h>

#include <io.h>
#include <algorithm>

#include "platform/program_text.h"
#include "platform/wildcards.h"
#include "platform/windows/win32_text.h"

namespace tarvex {

namespace {

// An argument of the C library's, in the ANSI code page, as UTF-8 ("" when it is none).
std::string FromCodePage(const char* argument) {
    const int needed = ::MultiByteToWideChar(CP_ACP, 0, argument, -1, nullptr, 0);
    if (needed <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(needed), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, argument, -1, wide.data(), needed);
    std::string text;
    win32::FromWide(wide.c_str(), text);
    return text;
}

std::vector<std::string> WideCommandLine(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> text;
    bool whole = wide != nullptr && count == argc;
    for (int i = 0; whole && i < count; ++i) {
        text.emplace_back();
        whole = win32::FromWide(wide[i], text.back());
    }
    if (wide != nullptr) ::LocalFree(wide);
    // Both parse the same line by the same rules; should they ever disagree, the C library's
    // arguments are taken, converted from its code page.
    if (!whole) {
        text.clear();
        for (int i = 0; i < argc; ++i) text.push_back(FromCodePage(argv[i]));
    }
    return text;
}

// The folders as Windows lists them, by their long names alone.
class Win32Folders final : public FolderLister {
  public:
    bool List(const std::string& prefix, std::vector<FolderEntry>& entries) override {
        std::wstring wide;
        if (!win32::ToWide(prefix + "*", wide)) return false;
        WIN32_FIND_DATAW entry{};
        HANDLE search = ::FindFirstFileExW(wide.c_str(), FindExInfoBasic, &entry,
                                           FindExSearchNameMatch, nullptr, 0);
        if (search == INVALID_HANDLE_VALUE) return false;
        do {
            std::string name;
            const std::wstring_view bare = entry.cFileName;
            if (bare == L"." || bare == L".." || !win32::FromWide(entry.cFileName, name)) continue;
            entries.push_back({name, (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
        } while (::FindNextFileW(search, &entry));
        ::FindClose(search);
        return true;
    }
    bool Exists(const std::string& path) override {
        std::wstring wide;
        return win32::ToWide(path, wide) &&
               ::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    // Upper case, as the file systems compare names: beyond ASCII too, so that an accented
    // letter matches itself in the other case.
    std::string Folded(std::string_view text) override {
        std::wstring wide;
        if (!win32::ToWide(std::string(text), wide) || wide.empty()) return std::string(text);
        std::wstring upper(wide.size(), L'\0');
        const int length = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.c_str(),
                                           static_cast<int>(wide.size()), upper.data(),
                                           static_cast<int>(upper.size()), nullptr, nullptr, 0);
        std::string folded;
        if (length <= 0) return std::string(text);
        upper.resize(static_cast<std::size_t>(length));
        return win32::FromWide(upper.c_str(), folded) ? folded : std::string(text);
    }
};

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

// The console behind a stream, or null when it writes elsewhere (a file, a pipe, NUL).
HANDLE ConsoleOf(std::FILE* stream) {
    HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    return IsConsole(handle) ? handle : nullptr;
}

}  // namespace

ProgramArguments::ProgramArguments(int argc, char** argv) : text_(WideCommandLine(argc, argv)) {
    for (std::string& argument : text_) values_.push_back(argument.data());
    values_.push_back(nullptr);
}

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& names) {
    std::vector<std::string> expanded;
    Win32Folders folders;
    for (const std::string& name : names) {
        std::vector<std::string> found = ExpandPattern(name, folders);
        if (found.empty()) {
            expanded.push_back(name);
        } else {
            expanded.insert(expanded.end(), found.begin(), found.end());
        }
    }
    return expanded;
}

bool WriteText(std::FILE* stream, std::string_view text) {
    HANDLE handle = ConsoleOf(stream);
    std::wstring wide;
    if (handle == nullptr || !win32::ToWide(std::string(text), wide)) {
        return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    }
    // What the stream holds goes first, so that the order of the text is kept.
    std::fflush(stream);
    const wchar_t* next = wide.data();
    std::size_t left = wide.size();
    while (left > 0) {
        DWORD written = 0;
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(left, 8192));
        if (!::WriteConsoleW(handle, next, piece, &written, nullptr) || written == 0) return false;
        next += written;
        left -= written;
    }
    return true;
}

// isatty is no test for a console here (it is true for the NUL device too, and not 1); the
// console mode is. The line is blanked with spaces across the console's width: escape
// sequences are taken only by consoles that process them (Windows 10 and later, and not Wine's,
// which accepts the mode and prints them as text).
TerminalLine::TerminalLine(std::FILE* stream) : stream_(stream) {
    HANDLE handle = ConsoleOf(stream);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (handle == nullptr || !::GetConsoleScreenBufferInfo(handle, &info)) return;
    usable_ = true;
    columns_ = static_cast<std::size_t>(std::max<SHORT>(info.dwSize.X, 1));
}

}  // namespace tarvex

#include <windows.h>
// shellapi.h needs the types of windows.h first.
#include <shellapi.h>

#include <io.h>
#include <algorithm>

#include "platform/program_text.h"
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

bool HasWildcard(const std::string& name) {
    return name.find_first_of("*?") != std::string::npos;
}

// The folder part of a pattern, with its separator: the search gives bare names.
std::string FolderOf(const std::string& pattern) {
    const std::size_t end = pattern.find_last_of("\\/:");
    return end == std::string::npos ? std::string() : pattern.substr(0, end + 1);
}

std::vector<std::string> Matches(const std::string& pattern) {
    std::vector<std::string> found;
    std::wstring wide;
    if (!win32::ToWide(pattern, wide)) return found;
    WIN32_FIND_DATAW entry{};
    HANDLE search = ::FindFirstFileExW(wide.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                       nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return found;
    const std::string folder = FolderOf(pattern);
    do {
        std::string name;
        const std::wstring_view bare = entry.cFileName;
        if (bare == L"." || bare == L".." || !win32::FromWide(entry.cFileName, name)) continue;
        found.push_back(folder + name);
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
    std::sort(found.begin(), found.end());
    return found;
}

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
    for (const std::string& name : names) {
        std::vector<std::string> found =
            HasWildcard(name) ? Matches(name) : std::vector<std::string>{};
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

#include <windows.h>

#include <string>
#include <vector>

#include "platform/companion_program.h"
#include "platform/windows/companion_command_line.h"
#include "platform/windows/win32_text.h"

namespace tarvex {

namespace {

// How often the stop request is asked for while the program runs.
constexpr DWORD kStopCheckMs = 50;
// A program that shares the console has had the same Ctrl+C or close event as this one and
// ends by itself; this long it is given before it is ended outright.
constexpr DWORD kStopGraceMs = 5000;

class Handle {
  public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() { ::CloseHandle(handle_); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE Get() const { return handle_; }

  private:
    HANDLE handle_;
};

// An argument as CommandLineToArgvW reads it back: quoted when it holds a space, a tab or a
// quote (or is empty), a quote escaped, and the backslashes before a quote doubled.
std::wstring QuotedArgument(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        quoted.push_back(c);
        backslashes = 0;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

}  // namespace

namespace win32 {

bool QuotedCommandLine(const std::vector<std::string>& args, std::wstring& line) {
    line.clear();
    for (const std::string& arg : args) {
        std::wstring wide;
        if (!ToWide(arg, wide)) return false;
        line += (line.empty() ? L"" : L" ") + QuotedArgument(wide);
    }
    return true;
}

}  // namespace win32

std::string ProgramBeside(const std::string& name) {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD got =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (got == 0) return "";
        if (got < path.size()) break;
        path.resize(path.size() * 2);
    }
    std::string self;
    if (!win32::FromWide(path.data(), self)) return "";
    const std::size_t folderEnd = self.find_last_of("\\/");
    return self.substr(0, folderEnd == std::string::npos ? 0 : folderEnd + 1) + name + ".exe";
}

CompanionEnd RunCompanion(const std::string& path, const std::vector<std::string>& args,
                          const std::function<void()>& checkStop) {
    CompanionEnd end;
    std::vector<std::string> all{path};
    all.insert(all.end(), args.begin(), args.end());
    std::wstring program;
    std::wstring line;
    if (!win32::ToWide(path, program) || !win32::QuotedCommandLine(all, line)) {
        end.failure = "a name is no valid UTF-8";
        return end;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                          &startup, &process)) {
        end.failure = win32::ErrorText(::GetLastError());
        return end;
    }
    end.started = true;
    const Handle thread(process.hThread);
    const Handle child(process.hProcess);
    while (::WaitForSingleObject(child.Get(), kStopCheckMs) == WAIT_TIMEOUT) {
        try {
            checkStop();
        } catch (...) {
            if (::WaitForSingleObject(child.Get(), kStopGraceMs) == WAIT_TIMEOUT) {
                ::TerminateProcess(child.Get(), 1);
            }
            throw;
        }
    }
    DWORD code = 0;
    if (!::GetExitCodeProcess(child.Get(), &code)) {
        end.failure = win32::ErrorText(::GetLastError());
    } else {
        end.exitStatus = static_cast<int>(code);
    }
    return end;
}

}  // namespace tarvex

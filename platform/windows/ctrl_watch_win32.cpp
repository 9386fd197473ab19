#include "platform/windows/ctrl_watch_win32.h"

#include <windows.h>

#include <csignal>
#include <string>

namespace tarvex {

namespace {

// How long the handler holds the closing of the window back; Windows ends the process itself
// five seconds after the close button, so the program has until a little before then.
constexpr DWORD kClosingGraceMs = 4500;

enum class Kind { Interrupt, Break, Closing, Released };

// The handler gets no context pointer: it finds this process's events by name instead of
// through a global.
std::wstring EventName(Kind kind) {
    static constexpr const wchar_t* kNames[] = {L"interrupt", L"break", L"closing", L"released"};
    return L"tarvex-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
           kNames[static_cast<int>(kind)];
}

void* MakeEvent(Kind kind) {
    return ::CreateEventW(nullptr, TRUE, FALSE, EventName(kind).c_str());
}

void SignalEvent(Kind kind) {
    HANDLE event = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, EventName(kind).c_str());
    if (event == nullptr) return;
    ::SetEvent(event);
    ::CloseHandle(event);
}

void WaitUntilReleased() {
    HANDLE released = ::OpenEventW(SYNCHRONIZE, FALSE, EventName(Kind::Released).c_str());
    if (released == nullptr) return;
    ::WaitForSingleObject(released, kClosingGraceMs);
    ::CloseHandle(released);
}

// Runs on a thread of its own. Returning TRUE keeps Windows from ending the process at once;
// for a closing window, logoff or shutdown it ends the process when this returns, so the
// handler waits until the program has closed its files.
BOOL WINAPI OnConsoleControl(DWORD type) {
    switch (type) {
        case CTRL_C_EVENT:
            SignalEvent(Kind::Interrupt);
            return TRUE;
        case CTRL_BREAK_EVENT:
            SignalEvent(Kind::Break);
            SignalEvent(Kind::Interrupt);
            return TRUE;
        default:
            SignalEvent(Kind::Closing);
            WaitUntilReleased();
            return TRUE;
    }
}

}  // namespace

ConsoleControlWatch::ConsoleControlWatch()
    : interrupt_(MakeEvent(Kind::Interrupt)),
      closing_(MakeEvent(Kind::Closing)),
      breaking_(MakeEvent(Kind::Break)),
      released_(MakeEvent(Kind::Released)) {
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

// The handler stays installed: a second Ctrl+C while the program restores the screen and
// writes its last message must not end it half way.
ConsoleControlWatch::~ConsoleControlWatch() {
    if (released_ != nullptr) ::SetEvent(released_);
    for (void* event : {interrupt_, closing_, breaking_, released_}) {
        if (event != nullptr) ::CloseHandle(event);
    }
}

void ConsoleControlWatch::ThrowIfPending() {
    // One look at both events: under Wine every wait is a round trip to its server.
    HANDLE events[2] = {closing_, interrupt_};
    DWORD signalled = ::WaitForMultipleObjects(2, events, FALSE, 0);
    if (signalled == WAIT_OBJECT_0) throw InterruptRequested{SIGTERM};
    if (signalled != WAIT_OBJECT_0 + 1) return;
    ::ResetEvent(interrupt_);
    bool isBreak = ::WaitForSingleObject(breaking_, 0) == WAIT_OBJECT_0;
    ::ResetEvent(breaking_);
    throw InterruptRequested{isBreak ? SIGBREAK : SIGINT};
}

}  // namespace tarvex

#include "platform/windows/waiter_win32.h"

#include <windows.h>

#include <algorithm>
#include <chrono>

namespace tarvex {

namespace {

// The serial port is looked at this often while a download waits. Waiting on the port itself
// (overlapped WaitCommEvent or ReadFile) would cost nothing between bytes on Windows, but under
// Wine WaitCommEvent completes at once as cancelled (a busy loop) and an overlapped read with
// "return on the first byte" time-outs never completes. A ClearCommError between waits of 50 ms
// works on both: 20 looks a second cost microseconds each on Windows (and under Wine, where a
// wait is a round trip to its server, well under 1 % of a core). At 19200 baud 50 ms is 96
// bytes, nowhere near filling the 8 KB receive queue, and nothing waits for them but the
// next write to the data file.
constexpr int kSerialSliceMs = 50;

using SteadyClock = std::chrono::steady_clock;

int MsLeft(SteadyClock::time_point deadline) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    return static_cast<int>(std::max<std::int64_t>(left.count(), 0));
}

// Only a console input handle can be waited on for keys; a file or pipe would end every wait
// at once.
void* ConsoleInput() {
    HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    return input != nullptr && input != INVALID_HANDLE_VALUE && ::GetConsoleMode(input, &mode)
               ? input
               : nullptr;
}

}  // namespace

Win32Waiter::Win32Waiter(Win32SerialPort& serial, ConsoleControlWatch& watch, Console* console)
    : serial_(serial), watch_(watch), console_(console), input_(ConsoleInput()) {}

// Presenting the console looks for a pending control event too. What a wait leaves on the
// screen is drawn in full, held presents or not.
void Win32Waiter::PresentOrCheck() {
    if (console_ != nullptr) {
        console_->PresentNow();
    } else {
        watch_.ThrowIfPending();
    }
}

bool Win32Waiter::WaitOnHandles(int ms, bool watchConsole) {
    auto events = watch_.WaitHandles();
    HANDLE handles[3] = {events[0], events[1], nullptr};
    DWORD count = 2;
    if (watchConsole && input_ != nullptr) handles[count++] = input_;
    DWORD woken =
        ::WaitForMultipleObjects(count, handles, FALSE, static_cast<DWORD>(std::max(ms, 0)));
    if (woken == WAIT_OBJECT_0 || woken == WAIT_OBJECT_0 + 1) watch_.ThrowIfPending();
    return woken != WAIT_TIMEOUT;
}

void Win32Waiter::WaitForInput(int timeoutMs) {
    PresentOrCheck();
    auto deadline = SteadyClock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    if (!serial_.IsOpen()) {
        WaitOnHandles(timeoutMs, true);
        return;
    }
    for (;;) {
        if (serial_.HasNews()) return;
        int left = MsLeft(deadline);
        if (left == 0 || WaitOnHandles(std::min(left, kSerialSliceMs), true)) return;
    }
}

void Win32Waiter::Sleep(int ms) {
    PresentOrCheck();
    auto deadline = SteadyClock::now() + std::chrono::milliseconds(std::max(ms, 0));
    for (int left = MsLeft(deadline); left > 0; left = MsLeft(deadline)) {
        WaitOnHandles(left, false);
    }
    watch_.ThrowIfPending();
}

}  // namespace tarvex

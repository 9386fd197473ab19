// The Windows serial port's open failures, the console's key mapping, the console control
// watch and the waiter. Receiving through a real port is covered end to end under Wine
// (tests/e2e/windows), where a pseudo-terminal stands in for COM1.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <fstream>
#include <vector>

#include "doubles/console_memory.h"
#include "platform/failure_codes.h"
#include "platform/keys.h"
#include "platform/system.h"
#include "platform/windows/console_win32.h"
#include "platform/windows/ctrl_watch_win32.h"
#include "platform/windows/serial_win32.h"
#include "platform/windows/waiter_win32.h"

namespace tarvex {
namespace {

TEST(Win32Serial, ComPortsAreTheDevicesOfTheirNumber) {
    EXPECT_EQ(DefaultSerialDevice(1), "\\\\.\\COM1");
    EXPECT_EQ(DefaultSerialDevice(4), "\\\\.\\COM4");
    EXPECT_EQ(DefaultSerialDevice(5), "");
}

TEST(Win32Serial, OpenFailuresSayWhatIsWrongWithWhichDevice) {
    Win32SerialPort port;
    EXPECT_EQ(port.Open("\\\\.\\COM9", 19200), failure::kSerialFault);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.OpenFailureText(), "\\\\.\\COM9: no such device (is the adapter plugged in?)");

    // A file named where a device is expected.
    std::ofstream("not-a-port.txt") << "x";
    EXPECT_EQ(port.Open("not-a-port.txt", 9600), failure::kSerialFault);
    EXPECT_EQ(port.OpenFailureText(), "not-a-port.txt: not a serial device");
    EXPECT_FALSE(port.IsOpen());
    ::DeleteFileW(L"not-a-port.txt");

    std::size_t count = 1;
    EXPECT_EQ(port.BytesWaiting(count), failure::kDeviceIo);
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(port.HasNews());
}

TEST(Win32Serial, APortWhoseLockAnotherProgramHoldsIsInUseAndAFailedOpenLeavesNoLock) {
    for (const char* same : {"COM8", "com8:", "\\\\?\\COM8"}) {
        EXPECT_EQ(win32::PortLockName(same), win32::PortLockName("\\\\.\\COM8")) << same;
    }
    EXPECT_NE(win32::PortLockName("\\\\.\\COM18"), win32::PortLockName("\\\\.\\COM8"));
    EXPECT_EQ(win32::PortLockName("\\\\.\\COM8").find(L'\\', 7), std::wstring::npos);

    // Another program that holds the lock, as it does while it has the port open.
    HANDLE other = ::CreateMutexW(nullptr, FALSE, win32::PortLockName("\\\\.\\COM8").c_str());
    ASSERT_NE(other, nullptr);
    Win32SerialPort port;
    EXPECT_EQ(port.Open("\\\\.\\COM8", 19200), failure::kSerialFault);
    EXPECT_EQ(port.OpenFailureText(), "\\\\.\\COM8: in use by another program");
    EXPECT_EQ(port.LastOpenTrouble(), OpenTrouble::Other);
    ::CloseHandle(other);
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(port.Open("\\\\.\\COM8", 19200), failure::kSerialFault);
        EXPECT_EQ(port.OpenFailureText(),
                  "\\\\.\\COM8: no such device (is the adapter plugged in?)");
    }
    HANDLE after = ::CreateMutexW(nullptr, FALSE, win32::PortLockName("\\\\.\\COM8").c_str());
    EXPECT_NE(::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    ::CloseHandle(after);
}

TEST(Win32Serial, BusyAndOtherErrorsAreNamed) {
    EXPECT_EQ(win32::SerialOpenFailureText("\\\\.\\COM2", ERROR_ACCESS_DENIED),
              "\\\\.\\COM2: in use by another program");
    EXPECT_EQ(win32::SerialOpenFailureText("\\\\.\\COM2", ERROR_SHARING_VIOLATION),
              "\\\\.\\COM2: in use by another program");
    EXPECT_NE(
        win32::SerialOpenFailureText("\\\\.\\COM2", ERROR_GEN_FAILURE).rfind("\\\\.\\COM2: ", 0),
        std::string::npos);
}

TEST(Win32Keys, KeysMapByVirtualKeyCode) {
    struct Case {
        unsigned virtualKey;
        wchar_t character;
        unsigned long state;
        std::uint16_t expected;
    };
    const Case cases[] = {
        {VK_ESCAPE, 0, 0, keys::kEsc},  // Esc comes without its character under Wine
        {VK_ESCAPE, 27, 0, keys::kEsc},
        {VK_RETURN, 13, 0, keys::kEnter},
        {VK_RETURN, 10, LEFT_CTRL_PRESSED, keys::kEnter},
        {VK_TAB, 9, 0, keys::kTab},
        {VK_TAB, 9, SHIFT_PRESSED, keys::kShiftTab},
        {VK_BACK, 8, 0, 8},
        {VK_HOME, 0, 0, keys::kHome},
        {VK_HOME, 0, ENHANCED_KEY, keys::kHome},
        {VK_END, 0, 0, keys::kEnd},
        {VK_UP, 0, 0, keys::kUp},
        {VK_DOWN, 0, 0, keys::kDown},
        {VK_LEFT, 0, 0, keys::kLeft},
        {VK_RIGHT, 0, 0, keys::kRight},
        {VK_PRIOR, 0, 0, keys::kPageUp},
        {VK_NEXT, 0, 0, keys::kPageDown},
        {VK_INSERT, 0, 0, keys::kInsert},
        {VK_DELETE, 0, 0, keys::kDelete},
        {VK_F1, 0, 0, keys::kF1},
        {VK_F10, 0, 0, keys::kF1 + 9},
        {VK_F11, 0, 0, keys::kF11},
        {VK_F12, 0, 0, keys::kF11 + 1},
        {VK_F1, 0, SHIFT_PRESSED, 0},  // Shift+F1 is no key of the program's
        {'A', L'A', SHIFT_PRESSED, 65},
        {'A', L'a', 0, 97},
        {'1', L'1', 0, 49},
        {'C', 3, LEFT_CTRL_PRESSED, 3},
        {VK_OEM_7, L'\u00e9', 0, 130},           // é is byte 130 of code page 437
        {'E', L'\u20ac', RIGHT_ALT_PRESSED, 0},  // the euro sign is not in code page 437
        {VK_SHIFT, 0, SHIFT_PRESSED, 0},
        {VK_NUMPAD7, L'7', NUMLOCK_ON, 55},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyCodeForKeyEvent(c.virtualKey, c.character, c.state), c.expected)
            << "virtual key " << c.virtualKey << " character " << static_cast<int>(c.character);
    }
}

// Ctrl+C and Ctrl+Break reach the program through the console, which a test program run by
// ctest does not have; the end-to-end test under Wine presses them in a real console.
TEST(Win32Waiter, WithNothingToWaitForItSleepsTheWholeTimeout) {
    ConsoleControlWatch watch;
    Win32SerialPort serial;  // closed: no serial slices
    Win32Waiter waiter(serial, watch);
    for (bool sleep : {true, false}) {
        auto start = std::chrono::steady_clock::now();
        // Standard input is no console here: it must not end the wait at once.
        if (sleep) {
            waiter.Sleep(200);
        } else {
            waiter.WaitForInput(200);
        }
        auto slept = std::chrono::steady_clock::now() - start;
        EXPECT_GE(slept, std::chrono::milliseconds(190)) << (sleep ? "Sleep" : "WaitForInput");
        EXPECT_LT(slept, std::chrono::seconds(5));
    }
}

TEST(Win32Console, ANamesCharactersFillTheirConsoleCellsAWideOneTwoHalves) {
    MemoryConsole console;
    console.MoveCursor(2, 1);
    console.WriteName("\xC3\xA9\xE6\x9D\xB1\xF0\x9F\x98\x80\xCD", 77);
    using Half = ShownCell::Half;
    const std::vector<ShownCell> expected = {
        {L'\u00e9', Half::Whole}, {L'\u6771', Half::Leading}, {L'\u200b', Half::Trailing},
        {L'\ufffd', Half::Whole}, {L' ', Half::Whole},        {L'\ufffd', Half::Whole},
        {L' ', Half::Whole},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ShownCellAt(console, 2, static_cast<int>(i) + 1), expected[i]);
    }
    console.MoveCursor(3, 1);
    console.Write("\xC9\xCD");  // the screen's own bytes keep their code page 437 glyphs
    EXPECT_EQ(ShownCellAt(console, 3, 1).character, L'\u2554');
    EXPECT_EQ(ShownCellAt(console, 3, 2).character, L'\u2550');
}

}  // namespace
}  // namespace tarvex

#include "platform/windows/console_win32.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <stdexcept>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace tarvex {

namespace {

// Writes between waits reach the console at most this often, so a run that rewrites its
// progress row after every record is not held up by drawing.
constexpr std::int64_t kRenderIntervalMs = 33;
// A window resized without a change of its buffer sends no event: while the program waits for
// a key, the window's size is looked at this often.
constexpr DWORD kResizeCheckMs = 250;
constexpr WORD kNormalAttributes = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
constexpr WORD kHighlightAttributes = BACKGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE;
constexpr wchar_t kZeroWidthSpace = L'\u200b';
constexpr DWORD kModifiers =
    LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED | SHIFT_PRESSED;

struct VirtualKey {
    unsigned virtualKey;
    std::uint16_t code;
};

// Keys that give no character, or whose character is not what the program wants: Esc comes
// with character 0 under Wine, and Shift+Tab with a plain Tab.
constexpr std::array<VirtualKey, 13> kVirtualKeys{{
    {VK_ESCAPE, keys::kEsc},
    {VK_RETURN, keys::kEnter},
    {VK_BACK, 8},
    {VK_HOME, keys::kHome},
    {VK_UP, keys::kUp},
    {VK_PRIOR, keys::kPageUp},
    {VK_LEFT, keys::kLeft},
    {VK_RIGHT, keys::kRight},
    {VK_END, keys::kEnd},
    {VK_DOWN, keys::kDown},
    {VK_NEXT, keys::kPageDown},
    {VK_INSERT, keys::kInsert},
    {VK_DELETE, keys::kDelete},
}};

std::int64_t NowMs() {
    return static_cast<std::int64_t>(::GetTickCount64());
}

std::uint16_t CodeForCharacter(wchar_t character) {
    if (character == 0) return 0;
    if (character == 127) return 8;  // Ctrl+Backspace
    if (character < 127) return static_cast<std::uint16_t>(character);
    int byte = UnicodeToCp437(static_cast<char32_t>(character));
    return byte < 0 ? 0 : static_cast<std::uint16_t>(byte);
}

}  // namespace

std::uint16_t KeyCodeForKeyEvent(unsigned virtualKey, wchar_t character,
                                 unsigned long controlKeyState) {
    bool modified = (controlKeyState & kModifiers) != 0;
    if (virtualKey == VK_TAB) return (controlKeyState & SHIFT_PRESSED) != 0 ? keys::kShiftTab : 9;
    // Function keys with a modifier held give other codes on the PC keyboard, none of them the
    // program's; they are left out as the terminal version leaves them out.
    if (virtualKey >= VK_F1 && virtualKey <= VK_F10) {
        return modified ? 0 : static_cast<std::uint16_t>(keys::kF1 + (virtualKey - VK_F1));
    }
    if (virtualKey == VK_F11 || virtualKey == VK_F12) {
        return modified ? 0 : static_cast<std::uint16_t>(keys::kF11 + (virtualKey - VK_F11));
    }
    for (const auto& entry : kVirtualKeys) {
        if (entry.virtualKey == virtualKey) return entry.code;
    }
    return CodeForCharacter(character);
}

ShownCell ShownCellAt(const Console& console, int row, int column) {
    const ScreenCell& cell = console.Cell(row, column);
    if (cell.glyph == 0) return {static_cast<wchar_t>(kCp437ToUnicode[cell.character])};
    // A character beyond the 16-bit range needs two code units, and a cell holds one: it
    // shows as the replacement character, a wide one's second cell blank.
    // The second half holds a zero-width space: a console that draws every cell as a
    // character of its own (Wine's, in a terminal, which moves on two columns for the wide one)
    // keeps its columns, and one that knows the halves draws the first half's character.
    if (cell.glyph == kWideRest) {
        const char32_t first = console.Cell(row, column - 1).glyph;
        if (first > 0xFFFF) return {L' '};
        return {kZeroWidthSpace, ShownCell::Half::Trailing};
    }
    if (cell.glyph > 0xFFFF) return {static_cast<wchar_t>(kReplacementCharacter)};
    const bool wide = column < kScreenColumns && console.Cell(row, column + 1).glyph == kWideRest;
    return {static_cast<wchar_t>(cell.glyph),
            wide ? ShownCell::Half::Leading : ShownCell::Half::Whole};
}

ShownArea AreaShown(int windowColumns, int windowRows, int largestColumns, int largestRows) {
    auto least = [](int a, int b, int c) { return std::max(0, std::min({a, b, c})); };
    return {least(kScreenColumns, windowColumns, largestColumns),
            least(kScreenRows, windowRows, largestRows)};
}

std::string ConsoleUnusableReason() {
    HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (input == nullptr || input == INVALID_HANDLE_VALUE || !::GetConsoleMode(input, &mode)) {
        return "standard input is not a console";
    }
    HANDLE output =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (output == INVALID_HANDLE_VALUE) return "the console's screen cannot be opened";
    ::CloseHandle(output);
    return {};
}

Win32Console::Win32Console(ConsoleControlWatch& watch) : watch_(watch) {
    if (std::string reason = ConsoleUnusableReason(); !reason.empty()) {
        throw std::runtime_error(reason);
    }
    input_ = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    ::GetConsoleMode(input_, &mode);
    savedInputMode_ = mode;
    original_ =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    screen_ = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (original_ == INVALID_HANDLE_VALUE || screen_ == INVALID_HANDLE_VALUE) {
        if (original_ != INVALID_HANDLE_VALUE) ::CloseHandle(original_);
        if (screen_ != INVALID_HANDLE_VALUE) ::CloseHandle(screen_);
        throw std::runtime_error("cannot draw in this console");
    }
    // Ctrl+C stays a control event (for the handler); no line editing, no echo, and no quick
    // edit mode, in which a mouse click would stop the program until a key is pressed.
    ::SetConsoleMode(input_, ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
    ::SetConsoleActiveScreenBuffer(screen_);
    active_ = true;
    SizeWindow();
    CONSOLE_CURSOR_INFO cursor{1, FALSE};
    ::SetConsoleCursorInfo(screen_, &cursor);
    ::FlushConsoleInputBuffer(input_);
}

Win32Console::~Win32Console() {
    Restore();
}

void Win32Console::Restore() {
    if (!active_) return;
    ::SetConsoleActiveScreenBuffer(original_);
    ::SetConsoleMode(input_, savedInputMode_);
    ::CloseHandle(screen_);
    ::CloseHandle(original_);
    screen_ = nullptr;
    original_ = nullptr;
    active_ = false;
}

// The program's buffer is 80 x 25, or as much of it as the console can show at all; the window
// is shrunk first when it is larger, since a buffer may never be smaller than its window. A
// small console then shows the title and what fits below it, as a small terminal does (Wine
// shows the bottom rows of a buffer larger than its terminal, whatever the window).
void Win32Console::SizeWindow() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(screen_, &info)) return;
    SHORT width = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
    SHORT height = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
    if (width > kScreenColumns || height > kScreenRows) {
        SMALL_RECT smaller{0, 0, static_cast<SHORT>(std::min<int>(width, kScreenColumns) - 1),
                           static_cast<SHORT>(std::min<int>(height, kScreenRows) - 1)};
        ::SetConsoleWindowInfo(screen_, TRUE, &smaller);
    }
    const COORD largest = ::GetLargestConsoleWindowSize(screen_);
    const ShownArea area = AreaShown(kScreenColumns, kScreenRows, largest.X, largest.Y);
    if (area.columns == 0 || area.rows == 0) return;
    ::SetConsoleScreenBufferSize(
        screen_, COORD{static_cast<SHORT>(area.columns), static_cast<SHORT>(area.rows)});
    SMALL_RECT window{0, 0, static_cast<SHORT>(area.columns - 1),
                      static_cast<SHORT>(area.rows - 1)};
    ::SetConsoleWindowInfo(screen_, TRUE, &window);
}

ShownArea Win32Console::CurrentArea() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(screen_, &info)) return {kScreenColumns, kScreenRows};
    const COORD largest = ::GetLargestConsoleWindowSize(screen_);
    return AreaShown(info.srWindow.Right - info.srWindow.Left + 1,
                     info.srWindow.Bottom - info.srWindow.Top + 1, largest.X, largest.Y);
}

void Win32Console::OnChanged() {
    dirty_ = true;
    RenderIfDue();
}

void Win32Console::RenderIfDue() {
    if (active_ && dirty_ && NowMs() - lastRenderMs_ >= kRenderIntervalMs) Render();
}

void Win32Console::PresentNow() {
    if (active_ && dirty_) {
        Render();
    } else {
        watch_.ThrowIfPending();
    }
}

void Win32Console::Render() {
    // A long de-compress run polls no keys, so this is where it notices Ctrl+C.
    watch_.ThrowIfPending();
    std::array<CHAR_INFO, kScreenRows * kScreenColumns> cells{};
    for (int row = 0; row < kScreenRows; ++row) {
        for (int column = 0; column < kScreenColumns; ++column) {
            const ScreenCell& cell = Cell(row + 1, column + 1);
            CHAR_INFO& out = cells[static_cast<std::size_t>(row * kScreenColumns + column)];
            const ShownCell shown = ShownCellAt(*this, row + 1, column + 1);
            out.Char.UnicodeChar = shown.character;
            out.Attributes =
                (cell.colours == Colours::Highlight ? kHighlightAttributes : kNormalAttributes) |
                (shown.half == ShownCell::Half::Leading    ? COMMON_LVB_LEADING_BYTE
                 : shown.half == ShownCell::Half::Trailing ? COMMON_LVB_TRAILING_BYTE
                                                           : 0);
        }
    }
    // A window too small for the screen gets the note on its last row instead of that row,
    // across the row but its last column, as on a small terminal. The window is the user's once
    // the program runs: its size is followed, never undone.
    shown_ = CurrentArea();
    if (!shown_.Whole() && shown_.rows > 0) {
        const std::size_t row = static_cast<std::size_t>(shown_.rows - 1) * kScreenColumns;
        const std::string_view note(kTooSmallNote);
        for (std::size_t column = 0; column < static_cast<std::size_t>(kScreenColumns); ++column) {
            CHAR_INFO& out = cells[row + column];
            const bool fits =
                column < note.size() && column + 1 < static_cast<std::size_t>(shown_.columns);
            out.Char.UnicodeChar = fits ? static_cast<WCHAR>(note[column]) : L' ';
            out.Attributes = kNormalAttributes;
        }
    }
    SMALL_RECT area{0, 0, kScreenColumns - 1, kScreenRows - 1};
    ::WriteConsoleOutputW(screen_, cells.data(), COORD{kScreenColumns, kScreenRows}, COORD{0, 0},
                          &area);
    dirty_ = false;
    lastRenderMs_ = NowMs();
}

void Win32Console::TakeInput() {
    DWORD waiting = 0;
    while (::GetNumberOfConsoleInputEvents(input_, &waiting) && waiting > 0) {
        std::array<INPUT_RECORD, 16> records{};
        DWORD got = 0;
        if (!::ReadConsoleInputW(input_, records.data(), static_cast<DWORD>(records.size()),
                                 &got) ||
            got == 0) {
            return;
        }
        for (DWORD i = 0; i < got; ++i) {
            const INPUT_RECORD& record = records[i];
            if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
                dirty_ = true;
                continue;
            }
            if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
            const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
            std::uint16_t code = KeyCodeForKeyEvent(key.wVirtualKeyCode, key.uChar.UnicodeChar,
                                                    key.dwControlKeyState);
            if (code == 0) continue;
            // A key held down arrives once with its repeat count.
            for (WORD n = 0; n < std::max<WORD>(key.wRepeatCount, 1); ++n) keys_.push_back(code);
        }
    }
}

std::uint16_t Win32Console::ReadKeyCode(int waitMs) {
    if (!active_) return 0;
    if (waitMs > 0 && dirty_) {
        Render();
    } else {
        RenderIfDue();
        watch_.ThrowIfPending();
    }
    std::int64_t deadline = NowMs() + std::max(waitMs, 0);
    for (;;) {
        if (keys_.empty()) TakeInput();
        if (waitMs > 0 && (dirty_ || CurrentArea() != shown_)) Render();  // the window was resized
        if (!keys_.empty()) {
            std::uint16_t code = keys_.front();
            keys_.pop_front();
            return code;
        }
        std::int64_t remaining = deadline - NowMs();
        if (remaining <= 0) return 0;
        auto events = watch_.WaitHandles();
        HANDLE handles[3] = {input_, events[0], events[1]};
        const DWORD slice = std::min(static_cast<DWORD>(remaining), kResizeCheckMs);
        DWORD woken = ::WaitForMultipleObjects(3, handles, FALSE, slice);
        // The whole wait passed with no input: nothing to look at again.
        if (woken == WAIT_TIMEOUT && slice == static_cast<DWORD>(remaining)) return 0;
        if (woken == WAIT_TIMEOUT) continue;
        if (woken != WAIT_OBJECT_0) watch_.ThrowIfPending();
    }
}

}  // namespace tarvex

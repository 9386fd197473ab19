// The screen and keyboard of a Windows console, through the console buffer API.
//
// The grid is drawn with WriteConsoleOutputW into a screen buffer of the program's own, so the
// user's console comes back unchanged at the end; keys are read with ReadConsoleInputW and
// mapped by their virtual-key codes. The buffer API draws the same on every Windows console and
// under Wine in a terminal, where escape sequences would be rewritten and lose their colours.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/console.h"
#include "platform/windows/ctrl_watch_win32.h"

namespace tarvex {

// The key code for one key press: virtualKey and character as KEY_EVENT_RECORD gives them,
// controlKeyState its modifier flags. 0 for input that is no key of the program's (Shift alone,
// a character code page 437 lacks).
std::uint16_t KeyCodeForKeyEvent(unsigned virtualKey, wchar_t character,
                                 unsigned long controlKeyState);

// What a console cell shows for the screen's cell: a wide character fills two console cells,
// marked as its leading and its trailing half.
struct ShownCell {
    enum class Half : std::uint8_t { Whole, Leading, Trailing };
    wchar_t character = L' ';
    Half half = Half::Whole;
    bool operator==(const ShownCell&) const = default;
};
ShownCell ShownCellAt(const Console& console, int row, int column);

// How much of the screen a console window shows: at most the screen, at most the window
// (columns by rows), at most what the console can show at all (Wine takes a window larger than
// its terminal and shows the bottom of it).
struct ShownArea {
    int columns = 0;
    int rows = 0;
    bool operator==(const ShownArea&) const = default;
    bool Whole() const { return columns >= kScreenColumns && rows >= kScreenRows; }
};
ShownArea AreaShown(int windowColumns, int windowRows, int largestColumns, int largestRows);

// Why this process has no console to draw in, or empty when it has: standard input must be a
// console (not a pipe or a file), and the console's screen must open.
std::string ConsoleUnusableReason();

class Win32Console final : public Console {
  public:
    // Sets up the console; throws std::runtime_error when there is none (input redirected).
    explicit Win32Console(ConsoleControlWatch& watch);
    ~Win32Console() override;

    std::uint16_t ReadKeyCode(int waitMs) override;
    void PresentNow() override;
    // Gives the console back as it was: the user's screen buffer, input mode and title. Safe
    // to call twice.
    void Restore();

  protected:
    void PresentIfDue() override {
        RenderIfDue();
        watch_.ThrowIfPending();
    }
    void OnChanged() override;

  private:
    void SizeWindow();
    ShownArea CurrentArea();
    void Render();
    void RenderIfDue();
    void TakeInput();

    ConsoleControlWatch& watch_;
    void* input_ = nullptr;     // the console input (HANDLE)
    void* original_ = nullptr;  // the user's screen buffer, active again after Restore
    void* screen_ = nullptr;    // the program's screen buffer
    unsigned long savedInputMode_ = 0;
    std::deque<std::uint16_t> keys_;
    bool active_ = false;
    bool dirty_ = true;
    ShownArea shown_;  // as last drawn
    std::int64_t lastRenderMs_ = 0;
};

}  // namespace tarvex

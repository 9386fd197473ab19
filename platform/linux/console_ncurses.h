// The screen and keyboard of a real terminal, through ncursesw.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/linux/signal_watch.h"

struct screen;  // ncurses' SCREEN, kept out of this header with its macros
struct termios;

namespace tarvex {

// The key code for one input of wget_wch: a function key (KEY_CODE_YES) or a character.
// 0 for input that is no key of the program's (Shift+F keys, a character code page 437 lacks).
std::uint16_t KeyCodeFor(bool functionKey, std::uint32_t value);

// Why the program's terminal cannot carry the screen, or empty when it can: standard input and
// output must be a terminal, and TERM must name a type that can move the cursor.
std::string TerminalUnusableReason();

// A fault that ends the program at once (abort(), a bad memory access) cannot take the clean
// way out: a handler puts back the terminal modes of the shell and the terminal's normal
// screen and cursor before the program dies of it. Armed once ncurses knows the terminal.
void ArmTerminalRescue(const termios& shellModes);
void DisarmTerminalRescue();

class NcursesConsole final : public Console, private StopListener {
  public:
    // Sets up the terminal; throws std::runtime_error when it cannot be used.
    explicit NcursesConsole(SignalWatch& signals);
    ~NcursesConsole() override;

    std::uint16_t ReadKeyCode(int waitMs) override;
    void PresentNow() override;
    int PresentWhenDue() override;
    // Gives the terminal back as it was (ends the alternate screen). Safe to call twice.
    void Restore();

  protected:
    void PresentIfDue() override {
        RenderIfDue();
        signals_.ThrowIfPending();
    }
    void OnChanged() override;

  private:
    void BeforeStop() override;
    void AfterContinue() override;
    void Render();
    void Draw();
    void RenderIfDue();
    // Puts the rows that differ from what the terminal shows; true when any did.
    bool PutChangedRows(int rowCount, int columnCount);
    void RenderTooSmallNote();
    wchar_t ShownCharacter(int row, int column, int columnCount) const;
    std::uint16_t TakeKey();

    SignalWatch& signals_;
    struct screen* screen_ = nullptr;
    bool active_ = false;
    bool colours_ = false;
    bool dirty_ = true;
    // A key was read or the size changed: what answers it is drawn without waiting.
    bool renderAtOnce_ = false;
    std::int64_t lastRenderMs_ = 0;
    // What the terminal shows, so that a redraw puts only the rows that changed.
    std::array<std::array<ScreenCell, kScreenColumns>, kScreenRows> shown_{};
    bool shownValid_ = false;
};

}  // namespace tarvex

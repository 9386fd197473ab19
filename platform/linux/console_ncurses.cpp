#include "platform/linux/console_ncurses.h"

#include <curses.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cwchar>
#include <stdexcept>

#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/linux/waiter_poll.h"

namespace tarvex {

namespace {

// Writes between waits reach the terminal at most this often, so a run that rewrites its
// progress row after every record is not held up by the terminal.
constexpr std::int64_t kRenderIntervalMs = 33;
constexpr int kEscDelayMs = 25;
constexpr short kNormalPair = 1;
constexpr short kHighlightPair = 2;

std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

struct FunctionKey {
    int cursesKey;
    std::uint16_t code;
};

// Keypad keys (KEY_A1 ...) and the names some terminals give Home and End (KEY_FIND,
// KEY_SELECT) count as the keys they stand for.
constexpr std::array<FunctionKey, 23> kFunctionKeys{{
    {KEY_BTAB, keys::kShiftTab},
    {KEY_HOME, keys::kHome},
    {KEY_A1, keys::kHome},
    {KEY_FIND, keys::kHome},
    {KEY_UP, keys::kUp},
    {KEY_PPAGE, keys::kPageUp},
    {KEY_A3, keys::kPageUp},
    {KEY_LEFT, keys::kLeft},
    {KEY_RIGHT, keys::kRight},
    {KEY_END, keys::kEnd},
    {KEY_C1, keys::kEnd},
    {KEY_SELECT, keys::kEnd},
    {KEY_DOWN, keys::kDown},
    {KEY_NPAGE, keys::kPageDown},
    {KEY_C3, keys::kPageDown},
    {KEY_IC, keys::kInsert},
    {KEY_DC, keys::kDelete},
    {KEY_ENTER, keys::kEnter},
    {KEY_BACKSPACE, 8},
    {KEY_F(11), keys::kF11},
    {KEY_F(12), keys::kF11 + 1},
    {KEY_RESIZE, 0},
    {KEY_MOUSE, 0},
}};

std::uint16_t CodeForFunctionKey(std::uint32_t value) {
    int key = static_cast<int>(value);
    if (key >= KEY_F(1) && key <= KEY_F(10)) {
        return static_cast<std::uint16_t>(keys::kF1 + (key - KEY_F(1)));
    }
    for (const auto& entry : kFunctionKeys) {
        if (entry.cursesKey == key) return entry.code;
    }
    return 0;
}

std::uint16_t CodeForCharacter(std::uint32_t value) {
    if (value == '\r' || value == '\n') return keys::kEnter;
    if (value == 127) return 8;  // the Backspace key of most terminals sends DEL
    if (value < 127) return static_cast<std::uint16_t>(value);
    int byte = UnicodeToCp437(static_cast<char32_t>(value));
    return byte < 0 ? 0 : static_cast<std::uint16_t>(byte);
}

}  // namespace

std::uint16_t KeyCodeFor(bool functionKey, std::uint32_t value) {
    return functionKey ? CodeForFunctionKey(value) : CodeForCharacter(value);
}

NcursesConsole::NcursesConsole(SignalWatch& signals) : signals_(signals) {
    std::setlocale(LC_ALL, "");
    termios shellModes{};
    const bool haveModes = ::tcgetattr(STDIN_FILENO, &shellModes) == 0;
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) throw std::runtime_error("cannot use this terminal (check TERM)");
    active_ = true;
    if (haveModes) ArmTerminalRescue(shellModes);
    signals_.WatchStops(this);
    set_escdelay(kEscDelayMs);
    cbreak();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    curs_set(0);
    // A redraw is a row or two: looking for typed keys before it (two polls of the keyboard)
    // costs more than it could save.
    typeahead(-1);
    if (has_colors()) {
        colours_ = true;
        start_color();
        init_pair(kNormalPair, COLOR_WHITE, COLOR_BLACK);
        init_pair(kHighlightPair, COLOR_BLACK, COLOR_WHITE);
        bkgdset(COLOR_PAIR(kNormalPair));
    }
    erase();
}

NcursesConsole::~NcursesConsole() {
    Restore();
}

void NcursesConsole::Restore() {
    if (!active_) return;
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    active_ = false;
    DisarmTerminalRescue();
    // A stop that came meanwhile takes effect now, with the terminal the user's.
    signals_.WatchStops(nullptr);
}

void NcursesConsole::BeforeStop() {
    if (active_) endwin();
}

// The terminal may show anything after a stop: everything is drawn again.
void NcursesConsole::AfterContinue() {
    if (!active_) return;
    clearok(curscr, TRUE);
    shownValid_ = false;
    dirty_ = true;
    Draw();
}

void NcursesConsole::OnChanged() {
    dirty_ = true;
    RenderIfDue();
}

void NcursesConsole::RenderIfDue() {
    if (active_ && dirty_ && (renderAtOnce_ || NowMs() - lastRenderMs_ >= kRenderIntervalMs)) {
        Render();
    }
}

// No signal check of its own: the wait that follows watches the signals.
int NcursesConsole::PresentWhenDue() {
    RenderIfDue();
    if (!active_ || !dirty_) return -1;
    return static_cast<int>(std::max<std::int64_t>(0, lastRenderMs_ + kRenderIntervalMs - NowMs()));
}

void NcursesConsole::PresentNow() {
    if (active_ && dirty_) {
        Render();
    } else {
        signals_.ThrowIfPending();
    }
}

void NcursesConsole::Render() {
    // A long de-compress run polls no keys, so this is where it notices Ctrl+C.
    signals_.ThrowIfPending();
    Draw();
}

void NcursesConsole::Draw() {
    bool tooSmall = LINES < kScreenRows || COLS < kScreenColumns;
    int rows = std::min(LINES - (tooSmall ? 1 : 0), kScreenRows);
    int columns = std::min(COLS, kScreenColumns);
    // The note takes the last row over, so a screen too small is put whole every time.
    if (tooSmall) shownValid_ = false;
    const bool changed = PutChangedRows(rows, columns);
    shownValid_ = !tooSmall;
    if (tooSmall) RenderTooSmallNote();
    if (changed || tooSmall) refresh();
    dirty_ = false;
    renderAtOnce_ = false;
    lastRenderMs_ = NowMs();
}

bool NcursesConsole::PutChangedRows(int rowCount, int columnCount) {
    bool changed = false;
    std::array<cchar_t, kScreenColumns> line{};
    for (int row = 0; row < rowCount; ++row) {
        auto& shown = shown_[static_cast<std::size_t>(row)];
        bool same = shownValid_;
        for (int column = 0; same && column < kScreenColumns; ++column) {
            same = shown[static_cast<std::size_t>(column)] == Cell(row + 1, column + 1);
        }
        if (same) continue;
        changed = true;
        for (int column = 0; column < kScreenColumns; ++column) {
            shown[static_cast<std::size_t>(column)] = Cell(row + 1, column + 1);
        }
        std::size_t put = 0;
        for (int column = 0; column < columnCount; ++column) {
            const ScreenCell& cell = Cell(row + 1, column + 1);
            // The terminal moves on two columns for a wide character by itself.
            if (cell.glyph == kWideRest) continue;
            bool highlight = cell.colours == Colours::Highlight;
            wchar_t text[2] = {ShownCharacter(row + 1, column + 1, columnCount), L'\0'};
            attr_t attributes = colours_ || !highlight ? A_NORMAL : A_REVERSE;
            short pair = !colours_ ? 0 : highlight ? kHighlightPair : kNormalPair;
            setcchar(&line[put++], text, attributes, pair, nullptr);
            if (text[0] == L' ' && cell.glyph != 0 && column + 1 < columnCount &&
                Cell(row + 1, column + 2).glyph == kWideRest) {
                setcchar(&line[put++], text, attributes, pair, nullptr);  // the second half
            }
        }
        mvadd_wchnstr(row, 0, line.data(), static_cast<int>(put));
    }
    return changed;
}

// A name's character as the terminal can show it in the cells the screen gave it: one the
// terminal's locale counts otherwise (or cannot show) shows as the replacement character, and a
// wide one cut by the terminal's right edge as a blank, so every later column stays in place.
wchar_t NcursesConsole::ShownCharacter(int row, int column, int columnCount) const {
    const ScreenCell& cell = Cell(row, column);
    if (cell.glyph == 0) return static_cast<wchar_t>(kCp437ToUnicode[cell.character]);
    const bool wide = column < kScreenColumns && Cell(row, column + 1).glyph == kWideRest;
    if (wide && column == columnCount) return L' ';
    const auto character = static_cast<wchar_t>(cell.glyph);
    if (::wcwidth(character) == (wide ? 2 : 1)) return character;
    if (wide) return L' ';  // a blank for each half
    return ::wcwidth(static_cast<wchar_t>(kReplacementCharacter)) == 1
               ? static_cast<wchar_t>(kReplacementCharacter)
               : L'?';
}

void NcursesConsole::RenderTooSmallNote() {
    if (LINES < 1 || COLS < 2) return;
    move(LINES - 1, 0);
    clrtoeol();
    // One column is left free: writing the bottom right corner could scroll the terminal.
    mvaddnstr(LINES - 1, 0, kTooSmallNote, COLS - 1);
}

std::uint16_t NcursesConsole::TakeKey() {
    for (;;) {
        wint_t value = 0;
        int status = wget_wch(stdscr, &value);
        if (status == ERR) return 0;
        if (status == KEY_CODE_YES && value == KEY_RESIZE) {
            // The new size is known now; everything is drawn again so the screen is whole.
            erase();
            clearok(curscr, TRUE);
            shownValid_ = false;
            Render();
            continue;
        }
        if (std::uint16_t code = KeyCodeFor(status == KEY_CODE_YES, value)) return code;
    }
}

std::uint16_t NcursesConsole::ReadKeyCode(int waitMs) {
    if (!active_) return 0;
    if (waitMs > 0 && dirty_) {
        Render();
    } else {
        RenderIfDue();
        signals_.ThrowIfPending();
    }
    std::int64_t deadline = NowMs() + std::max(waitMs, 0);
    for (;;) {
        if (std::uint16_t code = TakeKey()) {
            renderAtOnce_ = true;
            return code;
        }
        std::int64_t remaining = deadline - NowMs();
        if (remaining <= 0) return 0;
        PollForInput(signals_, -1, static_cast<int>(remaining));
    }
}

}  // namespace tarvex

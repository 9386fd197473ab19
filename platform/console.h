// The 25 x 80 text screen and the keyboard.
//
// The screen model lives here, shared by every implementation: a grid of code page 437 bytes
// with one of two colour pairs per cell, a cursor, writes that wrap at column 80 and a line end
// that scrolls when written on row 25. Implementations only decide how the grid reaches a
// person (or a test) and where keys come from.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace tarvex {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
inline constexpr int kPrintZoneWidth = 14;
// Shown on the last row of a terminal or console window that cannot show the whole screen.
inline constexpr char kTooSmallNote[] = "Enlarge the terminal to 80 x 25";

enum class Colours : std::uint8_t {
    Normal,     // light grey on black
    Highlight,  // black on light grey
};

// Marks the second cell of a wide character (two cells, as CJK characters take).
inline constexpr char32_t kWideRest = 0xFFFFFFFF;
// Shown for each byte of a name that is not UTF-8, and for characters that must not reach a
// screen (control characters).
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

struct ScreenCell {
    std::uint8_t character = ' ';
    Colours colours = Colours::Normal;
    // A character of a file name shown in place of the byte's own glyph (0: the byte's), or
    // kWideRest.
    char32_t glyph = 0;
    bool operator==(const ScreenCell&) const = default;
};

// How many cells a character takes: 2 for the wide characters of East Asian scripts, 0 for
// those that only change the one before (combining accents, joiners), 1 for the rest.
int CellsFor(char32_t character);

class Console {
  public:
    Console() = default;
    virtual ~Console() = default;
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void Clear();
    // Rows and columns count from 1; values outside the screen are clamped onto it.
    void MoveCursor(int row, int column);
    int CursorRow() const { return cursorRow_; }
    int CursorColumn() const { return cursorColumn_; }
    void SetColours(Colours colours) { colours_ = colours; }
    Colours CurrentColours() const { return colours_; }
    // Writes bytes at the cursor; a write past column 80 goes on at column 1 of the next row.
    void Write(std::string_view bytes);
    // Writes bytes, then a line end: column 1 of the next row, scrolling on row 25.
    void WriteLine(std::string_view bytes = {});
    // Writes a file name, UTF-8 text, at the cursor: each character in a cell of its own (two
    // for a wide one), a byte that is no part of a character as kReplacementCharacter. At most
    // `width` cells and never past column 80: a name that does not fit is cut after its last
    // whole character. Bytes below 128 show as Write shows them.
    void WriteName(std::string_view utf8, int width);
    // Moves to the next 14-column print zone (columns 1, 15, 29, ...), or to the next row.
    void NextPrintZone();

    const ScreenCell& Cell(int row, int column) const;
    // The text of one row, trailing blanks removed: the screen bytes (a name's character
    // shows as '?').
    std::string RowText(int row) const;
    // The row as UTF-8, as a person sees it, trailing blanks removed.
    std::string RowCharacters(int row) const;

    // Returns the key waiting (0 when none arrives within waitMs; 0 means do not wait).
    virtual std::uint16_t ReadKeyCode(int waitMs) = 0;
    // Makes everything written so far visible; a pending signal is noticed here. While
    // presents are held (see HeldPresents) only where a redraw is due, as PresentWhenDue does.
    void Present() {
        if (presentsHeld_) {
            PresentIfDue();
        } else {
            PresentNow();
        }
    }
    // Makes everything written so far visible, held presents or not: the screen a pause or the
    // end of the program leaves. A wait for a key draws it too.
    virtual void PresentNow() {}
    // Makes what was written visible where that is due: a screen redrawn at most so often
    // holds back writes that follow closely on the last redraw. Returns the milliseconds until
    // the held-back writes are due, -1 when nothing is held back. A wait should end by then.
    virtual int PresentWhenDue() {
        PresentNow();
        return -1;
    }
    // Holds presents back, or lets them draw at once again; returns whether they were held.
    bool HoldPresents(bool held) { return std::exchange(presentsHeld_, held); }

  protected:
    // A held present. A screen redrawn at most so often draws only when that is due: a run
    // presents after every flight, and drawing the whole screen each time would cost it more
    // than its decoding.
    virtual void PresentIfDue() { PresentNow(); }
    // Called after every change of the grid, and with the row that a line end leaves.
    virtual void OnChanged() {}
    virtual void OnLineEnd(int /*row*/) {}
    // A write ran past column 80 of the row and goes on at column 1 of the next: the screen
    // ends the row there, a stream of rows may join the two.
    virtual void OnRowWrapped(int row) { OnLineEnd(row); }
    virtual void OnCleared() {}

  private:
    void PutByte(std::uint8_t byte);
    void LineEnd();
    void ScrollUp();

    std::array<std::array<ScreenCell, kScreenColumns>, kScreenRows> grid_{};
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    Colours colours_ = Colours::Normal;
    bool presentsHeld_ = false;
};

// Presents held back for a stretch of the program that writes rows faster than anyone reads
// them and presents after each only so that a pending signal is noticed (a de-compress run):
// the screen is drawn at most once a redraw interval, and in full at every wait for a key.
class HeldPresents {
  public:
    explicit HeldPresents(Console& console) : console_(console), was_(console.HoldPresents(true)) {}
    ~HeldPresents() { console_.HoldPresents(was_); }
    HeldPresents(const HeldPresents&) = delete;
    HeldPresents& operator=(const HeldPresents&) = delete;

  private:
    Console& console_;
    bool was_;
};

// A number as the screen prints it: a sign position (blank or "-"), the digits, one blank.
std::string PrintedNumber(long long value);

}  // namespace tarvex

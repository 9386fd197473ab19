/*
 * Turns written text into cells of a grid and moves a cursor over it. Bytes enter through Write
 * and file names through WriteName, and both stamp the current colours on the cells they fill.
 * Filling column 80 leaves the cursor at column 81, and the wrap waits for the next byte, so
 * WriteLine with exactly 80 bytes from column 1 ends one row, not two. The virtual On... hooks
 * tell a derived screen what happened, while Cell, RowText and RowCharacters read the grid back.
 */
#include "platform/console.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "platform/cp437.h"

namespace tarvex {

namespace {

// Both ends belong to the range, so a single character is written with first equal to last.
struct CharacterRange {
    char32_t first;
    char32_t last;
};

// East Asian wide and fullwidth characters, and the emoji that terminals draw two cells wide.
constexpr std::array<CharacterRange, 19> kWideCharacters{{
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},
    {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F},
    {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
}};

// Combining marks, joiners, direction marks and separators: nothing of their own to show.
constexpr std::array<CharacterRange, 15> kZeroWidthCharacters{{
    {0x0300, 0x036F},
    {0x0483, 0x0489},
    {0x0591, 0x05BD},
    {0x0610, 0x061A},
    {0x064B, 0x065F},
    {0x1AB0, 0x1AFF},
    {0x1DC0, 0x1DFF},
    {0x200B, 0x200F},
    {0x2028, 0x202E},
    {0x2060, 0x206F},
    {0x20D0, 0x20FF},
    {0xFE00, 0xFE0F},
    {0xFE20, 0xFE2F},
    {0xFEFF, 0xFEFF},
    {0xE0000, 0xE0FFF},
}};

template <std::size_t N>
bool InRanges(const std::array<CharacterRange, N>& ranges, char32_t c) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [c](const CharacterRange& r) { return c >= r.first && c <= r.last; });
}

// The character that starts at text[at] and how many bytes it takes; a byte that starts no
// well-formed character (a stray continuation byte, an overlong form, a surrogate, a sequence
// cut off) is taken alone, as 0.
std::pair<char32_t, std::size_t> DecodeUtf8(std::string_view text, std::size_t at) {
    // The cast matters where char is signed: a lead byte such as 0xE9 would otherwise be negative
    // and fail the comparisons below.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
    const std::uint8_t lead = byte(0);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // ASCII leads are turned away here too, so the caller must handle bytes below 0x80 itself. The
    // length test keeps the reads below inside text.
    if (lead < 0xC2 || lead > 0xF4 || at + length > text.size()) return {0, 1};
    // Keeps the lead's payload bits: 5, 4 or 3 of them for lengths 2, 3 and 4. C3 A9 gives 3, then
    // 3 << 6 | 0x29 = 0xE9.
    char32_t c = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {0, 1};
        c = (c << 6) | (byte(i) & 0x3F);
    }
    // The least value that needs each length, indexed by length. E0 80 80 decodes to 0, below
    // 0x800, and is refused as overlong.
    constexpr std::array<char32_t, 5> kLeast{0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0, 1};
    return {c, length};
}

void AppendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
        return;
    }
    const int length = c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    constexpr std::array<std::uint8_t, 5> kLeads{0, 0, 0xC0, 0xE0, 0xF0};
    // The lead takes the topmost bits and the loop adds six per byte: 0xFFFD becomes EF BF BD.
    out.push_back(static_cast<char>(kLeads[length] | (c >> (6 * (length - 1)))));
    for (int i = length - 2; i >= 0; --i) {
        out.push_back(static_cast<char>(0x80 | ((c >> (6 * i)) & 0x3F)));
    }
}

}  // namespace

int CellsFor(char32_t character) {
    if (InRanges(kZeroWidthCharacters, character)) return 0;
    return InRanges(kWideCharacters, character) ? 2 : 1;
}

void Console::Clear() {
    // Cleared cells get Normal colours whatever the current ones are; colours_ itself stays set
    // for later writes.
    for (auto& row : grid_) row.fill(ScreenCell{});
    cursorRow_ = 1;
    cursorColumn_ = 1;
    OnCleared();
    OnChanged();
}

void Console::MoveCursor(int row, int column) {
    cursorRow_ = std::clamp(row, 1, kScreenRows);
    cursorColumn_ = std::clamp(column, 1, kScreenColumns);
}

void Console::PutByte(std::uint8_t byte) {
    // Column 81 means the row is full. The hook gets the row number before LineEnd moves on or
    // scrolls the row's text away.
    if (cursorColumn_ > kScreenColumns) {
        OnRowWrapped(cursorRow_);
        LineEnd();
    }
    grid_[cursorRow_ - 1][cursorColumn_ - 1] = ScreenCell{byte, colours_};
    ++cursorColumn_;
}

void Console::Write(std::string_view bytes) {
    // Text that fits on the row (the progress row's fields, rewritten after every record) is
    // put in place without the wrap test per byte.
    const std::size_t room =
        std::size_t{kScreenColumns} + 1 - static_cast<std::size_t>(cursorColumn_);
    // Room at column 75 is 6, and six bytes leave the cursor at 81 without wrapping. At column 81
    // room is 0, so further bytes take the PutByte path.
    if (bytes.size() <= room) {
        auto* cell = &grid_[cursorRow_ - 1][cursorColumn_ - 1];
        for (char c : bytes) *cell++ = ScreenCell{static_cast<std::uint8_t>(c), colours_};
        cursorColumn_ += static_cast<int>(bytes.size());
    } else {
        for (char c : bytes) PutByte(static_cast<std::uint8_t>(c));
    }
    OnChanged();
}

void Console::WriteLine(std::string_view bytes) {
    Write(bytes);
    // The hook must come before LineEnd: on row 25 the scroll moves the finished text to row 24
    // and blanks the row.
    OnLineEnd(cursorRow_);
    LineEnd();
    OnChanged();
}

// Calls no hook; callers report the row's end themselves.
void Console::LineEnd() {
    cursorColumn_ = 1;
    if (cursorRow_ == kScreenRows) {
        ScrollUp();
    } else {
        ++cursorRow_;
    }
}

// Row 1 is lost and the cursor row stays at 25, now blank.
void Console::ScrollUp() {
    std::move(grid_.begin() + 1, grid_.end(), grid_.begin());
    grid_.back().fill(ScreenCell{});
}

void Console::WriteName(std::string_view utf8, int width) {
    // With the cursor at column 81 this is 0, so nothing is written; unlike Write, a name does not
    // wrap.
    int room = std::min(width, kScreenColumns + 1 - cursorColumn_);
    auto* cell = &grid_[cursorRow_ - 1][cursorColumn_ - 1];
    for (std::size_t at = 0; at < utf8.size() && room > 0;) {
        const auto byte = static_cast<std::uint8_t>(utf8[at]);
        if (byte < 0x80) {
            *cell++ = ScreenCell{byte, colours_};
            --room;
            ++at;
            continue;
        }
        // A malformed byte comes back as 0 with length 1, so the test below turns it into the
        // replacement character and decoding resumes at the next byte.
        auto [character, length] = DecodeUtf8(utf8, at);
        at += length;
        // The C1 control characters would act on a terminal rather than show.
        if (character < 0xA0) character = kReplacementCharacter;
        const int cells = CellsFor(character);
        // A cell holds one character, so a combining accent is dropped: "e" followed by U+0301
        // shows as a plain "e".
        if (cells == 0) continue;
        // A wide character with one cell left ends the name, even if a narrower one follows that
        // would fit.
        if (cells > room) break;
        *cell++ = ScreenCell{'?', colours_, character};
        // The second cell holds a blank for RowText and the mark that makes RowCharacters skip it.
        if (cells == 2) *cell++ = ScreenCell{' ', colours_, kWideRest};
        room -= cells;
    }
    // Derived from where the pointer stopped: five cells written from column 4 give column 9, and
    // a filled row gives 81.
    cursorColumn_ = static_cast<int>(cell - grid_[cursorRow_ - 1].data()) + 1;
    OnChanged();
}

void Console::NextPrintZone() {
    // Columns 1 to 14 lead to 15. From column 71 on the result is 85, past the edge, so the row
    // ends instead. Cells passed over keep their contents.
    int next = ((cursorColumn_ - 1) / kPrintZoneWidth + 1) * kPrintZoneWidth + 1;
    if (next > kScreenColumns) {
        OnLineEnd(cursorRow_);
        LineEnd();
    } else {
        cursorColumn_ = next;
    }
}

const ScreenCell& Console::Cell(int row, int column) const {
    return grid_[std::clamp(row, 1, kScreenRows) - 1][std::clamp(column, 1, kScreenColumns) - 1];
}

std::string Console::RowText(int row) const {
    const auto& cells = grid_[std::clamp(row, 1, kScreenRows) - 1];
    std::string text;
    text.reserve(kScreenColumns);
    for (const auto& cell : cells) text.push_back(static_cast<char>(cell.character));
    // On a blank row the search returns npos, and npos + 1 wraps to 0, so the whole text is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string Console::RowCharacters(int row) const {
    const auto& cells = grid_[std::clamp(row, 1, kScreenRows) - 1];
    std::string text;
    for (const auto& cell : cells) {
        if (cell.glyph == kWideRest) continue;
        // A glyph of 0 means the cell came from a plain byte, which is looked up in the code page
        // 437 table.
        AppendUtf8(cell.glyph != 0 ? cell.glyph : kCp437ToUnicode[cell.character], text);
    }
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string PrintedNumber(long long value) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value < 0 ? -value : value);
    // The sign is put here and to_chars gets the magnitude, so 42 gives " 42 " and -7 gives "-7 ".
    std::string text(1, value < 0 ? '-' : ' ');
    text.append(digits, result.ptr);
    text.push_back(' ');
    return text;
}

}  // namespace tarvex

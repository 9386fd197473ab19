/*
 * Checks the cell grid of 25 rows by 80 columns through MemoryConsole, the code page 437 table in
 * both directions, and the mapping of curses input to key codes. The grid tests place the cursor,
 * write, and read back cells, row texts and the cursor, with rows and columns counted from 1.
 * Typed characters beyond ASCII are expected as their code page byte, which works only while the
 * glyphs in the table are distinct.
 */
#include <curses.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "doubles/console_memory.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/linux/console_ncurses.h"

namespace tarvex {
namespace {

// Five characters fit in columns 76 to 80 and three go on, leaving the cursor at column 4 of row
// 4.
TEST(ConsoleGrid, WriteWrapsAtColumn80OntoTheNextRow) {
    MemoryConsole console;
    console.MoveCursor(3, 76);
    console.Write("abcdefgh");
    EXPECT_EQ(console.RowText(3), std::string(75, ' ') + "abcde");
    EXPECT_EQ(console.RowText(4), "fgh");
    EXPECT_EQ(console.CursorRow(), 4);
    EXPECT_EQ(console.CursorColumn(), 4);
}

TEST(ConsoleGrid, ExactlyEightyCharactersThenLineEndTakesOneRowOnly) {
    MemoryConsole console;
    console.MoveCursor(5, 1);
    // The line end must still count for the full row. Wrapping right after the 80th character and
    // then ending the line would leave row 6 empty and the cursor on row 7.
    console.WriteLine(std::string(80, 'x'));
    EXPECT_EQ(console.CursorRow(), 6);
    EXPECT_EQ(console.CursorColumn(), 1);
    EXPECT_EQ(console.RowText(6), "");
}

TEST(ConsoleGrid, LineEndOnRow25ScrollsEverythingUpWithItsColours) {
    MemoryConsole console;
    console.MoveCursor(2, 1);
    console.SetColours(Colours::Highlight);
    console.Write("second");
    console.SetColours(Colours::Normal);
    console.MoveCursor(1, 1);
    console.Write("first");
    console.MoveCursor(25, 1);
    // Row 25 is the last, so its line end moves the rows up by one: row 2 becomes row 1 and the
    // text just written lands on row 24.
    console.WriteLine("last");
    EXPECT_EQ(console.RowText(1), "second");
    EXPECT_EQ(console.Cell(1, 1).colours, Colours::Highlight);
    EXPECT_EQ(console.RowText(24), "last");
    EXPECT_EQ(console.RowText(25), "");
    EXPECT_EQ(console.CursorRow(), 25);
    // A line end on a row above the last one never scrolls.
    console.MoveCursor(24, 1);
    console.WriteLine("again");
    EXPECT_EQ(console.RowText(1), "second");
}

TEST(ConsoleGrid, PrintZonesStartEvery14ColumnsAndTheLastWrapsToTheNextRow) {
    struct Case {
        int column;
        int expectedRow;
        int expectedColumn;
    };
    // Zones start at columns 1, 15, 29, 43, 57 and 71. A cursor already on a start goes to the
    // next one, so 15 gives 29, and from 71 on the row has none left.
    const Case cases[] = {{1, 7, 15},  {2, 7, 15}, {14, 7, 15}, {15, 7, 29},
                          {70, 7, 71}, {71, 8, 1}, {80, 8, 1}};
    for (const Case& c : cases) {
        MemoryConsole console;
        console.MoveCursor(7, c.column);
        console.NextPrintZone();
        EXPECT_EQ(console.CursorRow(), c.expectedRow) << "from column " << c.column;
        EXPECT_EQ(console.CursorColumn(), c.expectedColumn) << "from column " << c.column;
    }
}

TEST(ConsoleGrid, PrintedNumberHasSignPositionDigitsAndOneBlank) {
    EXPECT_EQ(PrintedNumber(0), " 0 ");
    EXPECT_EQ(PrintedNumber(5), " 5 ");
    EXPECT_EQ(PrintedNumber(-5), "-5 ");
    EXPECT_EQ(PrintedNumber(3101), " 3101 ");
    // The lowest int is written as a difference because 2147483648 does not fit an int. For the
    // same reason its digits can't come from negating it as an int.
    EXPECT_EQ(PrintedNumber(-2147483647 - 1), "-2147483648 ");
}

TEST(ConsoleGrid, ColoursApplyToWrittenCellsOnlyAndClearResetsThem) {
    MemoryConsole console;
    console.MoveCursor(6, 4);
    console.SetColours(Colours::Highlight);
    console.Write("ab");
    console.SetColours(Colours::Normal);
    console.Write("c");
    EXPECT_EQ(console.Cell(6, 3).colours, Colours::Normal);
    EXPECT_EQ(console.Cell(6, 4).colours, Colours::Highlight);
    EXPECT_EQ(console.Cell(6, 5).colours, Colours::Highlight);
    EXPECT_EQ(console.Cell(6, 6).colours, Colours::Normal);
    console.Clear();
    EXPECT_EQ(console.Cell(6, 4).colours, Colours::Normal);
    EXPECT_EQ(console.Cell(6, 4).character, ' ');
    EXPECT_EQ(console.CursorRow(), 1);
    EXPECT_EQ(console.CursorColumn(), 1);
}

TEST(Cp437, NoByteShowsAsATerminalControlCharacter) {
    for (int byte = 0; byte < 256; ++byte) {
        char32_t shown = kCp437ToUnicode[static_cast<std::size_t>(byte)];
        // Below 0x20 are the C0 controls, 0x7F is delete, and 0x80 to 0x9F are the C1 controls,
        // which some terminals obey too.
        EXPECT_FALSE(shown < 0x20 || (shown >= 0x7F && shown < 0xA0))
            << "byte " << byte << " shows as control U+" << std::hex
            << static_cast<std::uint32_t>(shown);
    }
}

TEST(Cp437, GlyphsAreDistinctAndTheKnownOnesAreRight) {
    std::set<char32_t> seen;
    // Byte 0 is left out because it shows as a blank, the same as byte 32.
    for (int byte = 1; byte < 256; ++byte) {
        EXPECT_TRUE(seen.insert(kCp437ToUnicode[static_cast<std::size_t>(byte)]).second)
            << "byte " << byte << " shares its glyph";
    }
    EXPECT_EQ(kCp437ToUnicode[0], U' ');
    EXPECT_EQ(kCp437ToUnicode[205], U'\u2550');
    EXPECT_EQ(kCp437ToUnicode[1], U'\u263A');
    EXPECT_EQ(kCp437ToUnicode[127], U'\u2302');
    EXPECT_EQ(kCp437ToUnicode['A'], U'A');
    EXPECT_EQ(kCp437ToUnicode[0xE1], U'\u00DF');
}

TEST(Cp437, TypedCharactersComeBackAsTheirUpperBytesOnly) {
    // The way back is exact only because no two of these bytes share a glyph.
    for (int byte = 128; byte < 256; ++byte) {
        EXPECT_EQ(UnicodeToCp437(kCp437ToUnicode[static_cast<std::size_t>(byte)]), byte);
    }
    EXPECT_EQ(UnicodeToCp437(U'\u263A'), -1);  // the glyph of byte 1 is not a key
    EXPECT_EQ(UnicodeToCp437(U'\u20AC'), -1);  // no euro sign in code page 437
}

TEST(NcursesKeys, TerminalInputMapsToTheProgramsKeyCodes) {
    struct Case {
        // Curses key numbers overlap the values of wide characters, so this flag tells which of
        // the two the value is.
        bool functionKey;
        std::uint32_t value;
        std::uint16_t expected;
    };
    // Keys that type no character are 256 plus a second number: F1 is 256 + 59 = 315. Input
    // without a code gives 0, as F13, a resize and the euro sign do.
    const Case cases[] = {
        {true, KEY_BTAB, 271},
        {true, KEY_HOME, 327},
        {true, KEY_UP, 328},
        {true, KEY_PPAGE, 329},
        {true, KEY_LEFT, 331},
        {true, KEY_RIGHT, 333},
        {true, KEY_END, 335},
        {true, KEY_DOWN, 336},
        {true, KEY_NPAGE, 337},
        {true, KEY_IC, 338},
        {true, KEY_DC, 339},
        {true, KEY_F(1), 256 + 59},
        {true, KEY_F(10), 256 + 68},
        {true, KEY_F(11), 256 + 133},
        {true, KEY_F(12), 256 + 134},
        {true, KEY_ENTER, 13},
        {true, KEY_BACKSPACE, 8},
        {true, KEY_A1, 327},
        {true, KEY_C3, 337},
        {true, KEY_F(13), 0},
        {true, KEY_RESIZE, 0},
        {false, '\r', 13},
        {false, '\n', 13},
        {false, 27, 27},
        {false, '\t', 9},
        {false, 8, 8},
        {false, 127, 8},
        {false, 'A', 65},
        {false, ' ', 32},
        {false, '~', 126},
        {false, 0x00E9, 0x82},
        {false, 0x2550, 205},
        {false, 0x20AC, 0},
        {false, 0x263A, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyCodeFor(c.functionKey, c.value), c.expected)
            << (c.functionKey ? "function key " : "character ") << c.value;
    }
}

}  // namespace
}  // namespace tarvex

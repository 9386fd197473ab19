// File names on the screen model: the same on every system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doubles/console_memory.h"

namespace tarvex {
namespace {

// One name as WriteName gets it and what the row must then hold. The width counts cells, not bytes
// or characters: 77 reaches from column 4 to column 80.
struct NameCase {
    const char* what;
    std::string name;
    int width;
    std::string shown;  // the row from column 4 as UTF-8
    int cells;          // how many cells the name took
};

TEST(WriteName, ShowsEachCharacterInItsCellsAndCutsAtACharacter) {
    // The cell counts can be checked by hand: two wide characters take 4 cells, so the wide name
    // takes 4 + 6 = 10. Bytes that are not valid UTF-8 become one U+FFFD each, so the surrogate's
    // three bytes take three cells, while the validly encoded C1 control becomes one. Some
    // literals are split because the next character is a hex digit and would join the escape.
    const std::vector<NameCase> cases = {
        {"ascii", "R031230.DAT", 77, "R031230.DAT", 11},
        {"accents", "Vol \xC3\xA9t\xC3\xA9.DAT", 77, "Vol \xC3\xA9t\xC3\xA9.DAT", 11},
        {"wide", "\xE6\x9D\xB1\xE4\xBA\xAC 1.DAT", 77, "\xE6\x9D\xB1\xE4\xBA\xAC 1.DAT", 10},
        {"wide cut whole", "\xE6\x9D\xB1\xE4\xBA\xAC", 3, "\xE6\x9D\xB1", 2},
        {"two bad bytes", "R\xFF\xFE.DAT", 77, "R\xEF\xBF\xBD\xEF\xBF\xBD.DAT", 7},
        {"stray continuation", "a\x80z", 77, "a\xEF\xBF\xBDz", 3},
        {"overlong", "a\xC0\xAFz", 77, "a\xEF\xBF\xBD\xEF\xBF\xBDz", 4},
        {"surrogate", "a\xED\xA0\x80z", 77, "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz", 5},
        {"cut off at the end", "a\xE6\x9D", 77, "a\xEF\xBF\xBD\xEF\xBF\xBD", 3},
        {"C1 control",
         "a\xC2\x9B"
         "2Jz",
         77,
         "a\xEF\xBF\xBD"
         "2Jz",
         5},
        {"combining accent", "e\xCC\x81.DAT", 77, "e.DAT", 5},
        {"four bytes", "\xF0\x9F\x98\x80!", 77, "\xF0\x9F\x98\x80!", 3},
        {"control byte", "a\nb", 77,
         "a\xE2\x97\x99"
         "b",
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryConsole console;
        console.MoveCursor(7, 1);
        // The dots show where a name stopped. They end at column 79: 3 before the name, then its
        // cells, then 76 less those cells.
        console.Write(std::string(79, '.'));
        console.MoveCursor(7, 4);
        console.WriteName(c.name, c.width);
        EXPECT_EQ(console.CursorColumn(), 4 + c.cells);
        EXPECT_EQ(console.CursorRow(), 7);
        // The cells after the name keep what they held.
        EXPECT_EQ(console.RowCharacters(7),
                  "..." + c.shown + std::string(static_cast<std::size_t>(76 - c.cells), '.'));
        // A line feed in a name must show as a glyph and not move to the next row.
        EXPECT_EQ(console.RowText(8), "");
    }
}

TEST(WriteName, ANameNeverRunsPastColumn80NorSplitsAWideCharacter) {
    MemoryConsole console;
    // On the last row, a character carried over to a next row would scroll the screen.
    console.MoveCursor(25, 4);
    std::string name;
    for (int i = 0; i < 40; ++i) name += "\xE9\x95\xB7";
    console.SetColours(Colours::Highlight);
    console.WriteName(name, 77);
    // 38 characters fill columns 4 to 79; the 39th would need column 81.
    EXPECT_EQ(console.CursorColumn(), 80);
    EXPECT_EQ(console.Cell(25, 79).glyph, kWideRest);
    EXPECT_EQ(console.Cell(25, 78).glyph, U'\u9577');
    EXPECT_EQ(console.Cell(25, 78).colours, Colours::Highlight);
    EXPECT_EQ(console.Cell(25, 79).colours, Colours::Highlight);
    // Too narrow for another wide character, column 80 keeps its blank and its colours.
    EXPECT_EQ(console.Cell(25, 80), ScreenCell{});
    EXPECT_EQ(console.RowText(24), "");  // nothing scrolled
}

}  // namespace
}  // namespace tarvex

// The screen and keyboard helpers that every menu and run shares.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvex {

struct Session;

// Clears the screen and writes the title line on row 1.
void ShowTitle(Session& session);
// Blanks the status row, then writes the message there, cut at the row's end.
void ShowStatus(Session& session, const std::string& message);
// Draws items[firstIndex..] on rows firstRow..lastRow at column 4, the row at highlightOffset
// in the highlight colours; an index beyond lastIndex shows 20 blanks.
template <typename Items>
void DrawList(Session& session, const Items& items, int firstIndex, int highlightOffset,
              int lastIndex, int firstRow, int lastRow);
// One keyboard poll that never waits: returns 0, a character code, or 256 + scan code.
std::uint16_t ReadKey(Session& session);
// Reads and drops every key typed so far; a resize among them is drawn at once.
void DiscardTypedKeys(Session& session);
// A timed pause whose keys are dropped as they come (they were typed for no screen), with a
// resize drawn at once rather than after the pause.
void PauseDiscardingKeys(Session& session, int ms);
// Polls until a key arrives, sleeping in the console between polls so nothing spins; returns
// its code.
std::uint16_t WaitForKey(Session& session);

}  // namespace tarvex

#include "state/session.h"

namespace tarvex {

template <typename Items>
void DrawList(Session& session, const Items& items, int firstIndex, int highlightOffset,
              int lastIndex, int firstRow, int lastRow) {
    Console& console = session.console();
    int index = firstIndex;
    int highlightRow = highlightOffset + firstRow;
    for (int row = firstRow; row <= lastRow; ++row, ++index) {
        if (row == highlightRow) console.SetColours(Colours::Highlight);
        console.MoveCursor(row, 4);
        if (index > lastIndex) {
            console.WriteLine(std::string(20, ' '));
        } else {
            // A text longer than the row (a long file name) is cut at the right edge: written on,
            // it would run onto the rows below and, from the last row, scroll the screen.
            std::string_view text = items[static_cast<std::size_t>(index)];
            console.WriteLine(text.substr(0, kScreenColumns - 3));
        }
        console.SetColours(Colours::Normal);
    }
}

}  // namespace tarvex

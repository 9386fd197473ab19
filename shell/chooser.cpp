/*
 * Lets the user pick one data file name from a scrolling list on the console. The names are
 * collected into ps.archiveNames, sorted in descending order and drawn, then keys are handled one
 * at a time until Enter or Esc ends the loop. The result is left in ps.archiveChoice as an index
 * into that sorted array, so it is meaningful only while the array keeps its order.
 */
#include "shell/chooser.h"

#include <algorithm>
#include <vector>

#include "shell/error_handler.h"
#include "shell/keys.h"
#include "shell/program_state.h"
#include "shell/screen.h"

namespace tarvex {

namespace {

constexpr int kChooserSearch = 1301;

// The count is zeroed before listing, so when a failure is handled and control returns here, the
// list counts as empty and the key loop is skipped.
void CollectArchiveNames(ProgramState& ps) {
    std::vector<std::string> found;
    ps.archiveCount = 0;
    if (!Succeeded(ps, ps.files().ListDataFiles(found), kChooserSearch)) return;
    for (const auto& name : found) {
        if (ps.archiveCount == kMaxArchiveNames) break;
        // Pre-increment fills from entry 1, leaving index 0 free to mean no choice.
        ps.archiveNames[++ps.archiveCount] = name;
    }
}

void SortArchiveNamesHighestFirst(ProgramState& ps) {
    auto first = ps.archiveNames.begin() + 1;
    // std::string compares as unsigned bytes (char_traits<char>::compare uses memcmp order).
    std::sort(first, first + ps.archiveCount,
              [](const std::string& a, const std::string& b) { return a > b; });
}

// Acts on one key; returns true when the choice is made (Enter) or given up (Esc).
bool ActOnChooserKey(ProgramState& ps, int& topIndex, int& cursorOffset) {
    const int pageSize = ps.screenRows - 2;
    const int lastOffset = ps.screenRows - 3;
    const int count = ps.archiveCount;
    switch (ps.keyCode) {
        case keys::kDown:
        case keys::kTab:
            // topIndex + cursorOffset is the highlighted entry's index, so the bar stops at the
            // last name even on a part-filled page.
            if (cursorOffset < lastOffset && topIndex + cursorOffset < count) ++cursorOffset;
            return false;
        case keys::kUp:
        case keys::kShiftTab:
            if (cursorOffset != 0) --cursorOffset;
            return false;
        case keys::kPageDown:
        case keys::kRight:
            // Pages only if the next one holds a name: with 24 rows and 30 names, top goes from 1
            // to 23, then stays, as 45 exceeds 30.
            if (topIndex + pageSize <= count) {
                topIndex += pageSize;
                cursorOffset = 0;
            }
            return false;
        case keys::kPageUp:
        case keys::kLeft:
            cursorOffset = 0;
            topIndex = topIndex > pageSize ? topIndex - pageSize : 1;
            return false;
        case keys::kHome:
            topIndex = 1;
            cursorOffset = 0;
            return false;
        case keys::kEnter:
            ps.archiveChoice = static_cast<std::uint8_t>(std::min(topIndex + cursorOffset, count));
            return true;
        case keys::kEsc:
            ps.archiveChoice = 0;
            return true;
        default:
            return false;
    }
}

}  // namespace

void ChooseArchivedFile(ProgramState& ps) {
    Console& console = ps.console();
    CollectArchiveNames(ps);
    ps.archiveChoice = 0;
    console.Clear();
    console.MoveCursor(1, 1);
    console.WriteLine("Up/Dn Arrow Highlights, Enter Selects, Esc Aborts");
    if (ps.archiveCount > ps.screenRows - 2) {
        console.MoveCursor(ps.screenRows, 1);
        console.WriteLine("Page Up/Page Dn for More");
    }
    if (ps.archiveCount > 0) {
        SortArchiveNamesHighestFirst(ps);
        int topIndex = 1;
        int cursorOffset = 0;
        do {
            DrawList(ps, ps.archiveNames, topIndex, cursorOffset, ps.archiveCount, 2,
                     ps.screenRows - 1);
            WaitForKey(ps);
        } while (!ActOnChooserKey(ps, topIndex, cursorOffset));
    }
    ShowTitle(ps);
}

}  // namespace tarvex

#include "menus/chooser.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/failure_codes.h"
#include "platform/keys.h"
#include "state/program_state.h"
#include "state/screen.h"

namespace tarvex {

namespace {

// The note on names left out stands behind the paging hint on the bottom row.
constexpr int kNotListedColumn = 28;

// Every name is collected and sorted, so that the names listed are the highest (the newest
// downloads) whatever order the directory gives. Returns the failure code of the search.
Failure CollectArchiveNames(ProgramState& ps, std::size_t& notListed) {
    std::vector<std::string> found;
    ps.archiveCount = 0;
    notListed = 0;
    if (Failure code = ps.files().ListDataFiles(found); code != failure::kNone) return code;
    // std::string compares as unsigned bytes (char_traits<char>::compare uses memcmp order).
    std::sort(found.begin(), found.end(), std::greater<>());
    for (const auto& name : found) {
        if (ps.archiveCount == kMaxArchiveNames) break;
        ps.archiveNames[++ps.archiveCount] = name;
    }
    notListed = found.size() - ps.archiveCount;
    return failure::kNone;
}

// The names of archiveNames[topIndex..] on the list rows, as DrawList draws a list, each
// name shown by its characters (the folder's names are UTF-8) and cut at the right edge.
void DrawNames(ProgramState& ps, int topIndex, int cursorOffset) {
    Console& console = ps.console();
    const int firstRow = 2;
    const int lastRow = ps.screenRows - 1;
    int index = topIndex;
    for (int row = firstRow; row <= lastRow; ++row, ++index) {
        if (row == firstRow + cursorOffset) console.SetColours(Colours::Highlight);
        console.MoveCursor(row, 4);
        if (index <= ps.archiveCount) {
            console.WriteName(ps.archiveNames[static_cast<std::size_t>(index)], kScreenColumns - 3);
        }
        console.WriteLine(index > ps.archiveCount ? std::string(20, ' ') : std::string());
        console.SetColours(Colours::Normal);
    }
}

// Acts on one key; returns true when the choice is made (Enter) or given up (Esc).
// archiveChoice is then the index chosen, 0 for none.
bool ActOnChooserKey(ProgramState& ps, std::uint16_t keyCode, int& topIndex, int& cursorOffset,
                     std::uint8_t& archiveChoice) {
    const int pageSize = ps.screenRows - 2;
    const int lastOffset = ps.screenRows - 3;
    const int count = ps.archiveCount;
    switch (keyCode) {
        case keys::kDown:
        case keys::kTab:
            if (cursorOffset < lastOffset && topIndex + cursorOffset < count) ++cursorOffset;
            return false;
        case keys::kUp:
        case keys::kShiftTab:
            if (cursorOffset != 0) --cursorOffset;
            return false;
        case keys::kPageDown:
        case keys::kRight:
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
            archiveChoice = static_cast<std::uint8_t>(std::min(topIndex + cursorOffset, count));
            return true;
        case keys::kEsc:
            archiveChoice = 0;
            return true;
        default:
            return false;
    }
}

}  // namespace

std::optional<std::uint8_t> ChooseArchivedFile(ProgramState& ps) {
    Console& console = ps.console();
    std::size_t notListed = 0;
    std::uint8_t archiveChoice = 0;
    if (Failure code = CollectArchiveNames(ps, notListed); code != failure::kNone) {
        ShowTitle(ps);
        ShowStatus(ps, "Cannot list " + ps.files().FolderName() + ": " +
                           std::string(FileFailureReason(code)));
        return std::nullopt;
    }
    console.Clear();
    console.MoveCursor(1, 1);
    console.WriteLine("Up/Dn Arrow Highlights, Enter Selects, Esc Aborts");
    if (ps.archiveCount > ps.screenRows - 2) {
        console.MoveCursor(ps.screenRows, 1);
        console.WriteLine("Page Up/Page Dn for More");
    }
    if (notListed > 0) {
        console.MoveCursor(ps.screenRows, kNotListedColumn);
        console.WriteLine(std::to_string(notListed) + " older " +
                          (notListed == 1 ? "file" : "files") + " not listed");
    }
    if (ps.archiveCount > 0) {
        int topIndex = 1;
        int cursorOffset = 0;
        do {
            DrawNames(ps, topIndex, cursorOffset);
        } while (!ActOnChooserKey(ps, WaitForKey(ps), topIndex, cursorOffset, archiveChoice));
    }
    ShowTitle(ps);
    return archiveChoice;
}

}  // namespace tarvex

#include "menus/chooser.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "menus/program_state.h"
#include "platform/failure_codes.h"
#include "platform/keys.h"
#include "state/screen.h"

namespace tarvex {

namespace {

constexpr std::size_t kMaxArchiveNames = 100;
// The note on names left out stands behind the paging hint on the bottom row.
constexpr int kNotListedColumn = 28;
// The names stand on rows 2 to 23, one page of them.
constexpr int kFirstListRow = 2;
constexpr int kLastListRow = Session::screenRows - 1;
constexpr int kPageSize = kLastListRow - kFirstListRow + 1;

// The names listed, the first on the page and the highlighted row's place on it.
struct ArchiveList {
    std::vector<std::string> names;
    std::size_t notListed = 0;
    int top = 0;
    int cursor = 0;

    int Count() const { return static_cast<int>(names.size()); }
};

// Every name is collected and sorted, so that the names listed are the highest (the newest
// downloads) whatever order the directory gives. Returns the failure code of the search.
Failure CollectArchiveNames(FileSystem& files, ArchiveList& list) {
    if (Failure code = files.ListDataFiles(list.names); code != failure::kNone) return code;
    // std::string compares as unsigned bytes (char_traits<char>::compare uses memcmp order).
    std::sort(list.names.begin(), list.names.end(), std::greater<>());
    if (list.names.size() > kMaxArchiveNames) {
        list.notListed = list.names.size() - kMaxArchiveNames;
        list.names.resize(kMaxArchiveNames);
    }
    return failure::kNone;
}

// The names from the page's top on the list rows, as DrawList draws a list, each name shown
// by its characters (the folder's names are UTF-8) and cut at the right edge.
void DrawNames(Console& console, const ArchiveList& list) {
    int index = list.top;
    for (int row = kFirstListRow; row <= kLastListRow; ++row, ++index) {
        if (row == kFirstListRow + list.cursor) console.SetColours(Colours::Highlight);
        console.MoveCursor(row, 4);
        const bool listed = index < list.Count();
        if (listed)
            console.WriteName(list.names[static_cast<std::size_t>(index)], kScreenColumns - 3);
        console.WriteLine(listed ? std::string() : std::string(20, ' '));
        console.SetColours(Colours::Normal);
    }
}

// Acts on one key; returns true when the choice is made (Enter) or given up (Esc), with the
// name chosen in chosen.
bool ActOnChooserKey(std::uint16_t keyCode, ArchiveList& list, std::optional<std::string>& chosen) {
    const int count = list.Count();
    switch (keyCode) {
        case keys::kDown:
        case keys::kTab:
            if (list.cursor < kPageSize - 1 && list.top + list.cursor + 1 < count) ++list.cursor;
            return false;
        case keys::kUp:
        case keys::kShiftTab:
            if (list.cursor != 0) --list.cursor;
            return false;
        case keys::kPageDown:
        case keys::kRight:
            if (list.top + kPageSize < count) {
                list.top += kPageSize;
                list.cursor = 0;
            }
            return false;
        case keys::kPageUp:
        case keys::kLeft:
            list.cursor = 0;
            list.top = list.top >= kPageSize ? list.top - kPageSize : 0;
            return false;
        case keys::kHome:
            list.top = 0;
            list.cursor = 0;
            return false;
        case keys::kEnter:
            chosen =
                list.names[static_cast<std::size_t>(std::min(list.top + list.cursor, count - 1))];
            return true;
        case keys::kEsc:
            return true;
        default:
            return false;
    }
}

void DrawChooserFrame(Console& console, const ArchiveList& list) {
    console.Clear();
    console.MoveCursor(1, 1);
    console.WriteLine("Up/Dn Arrow Highlights, Enter Selects, Esc Aborts");
    if (list.Count() > kPageSize) {
        console.MoveCursor(Session::screenRows, 1);
        console.WriteLine("Page Up/Page Dn for More");
    }
    if (list.notListed > 0) {
        console.MoveCursor(Session::screenRows, kNotListedColumn);
        console.WriteLine(std::to_string(list.notListed) + " older " +
                          (list.notListed == 1 ? "file" : "files") + " not listed");
    }
}

}  // namespace

std::optional<std::string> ChooseArchivedFile(ProgramState& ps) {
    Session& session = ps.session;
    ArchiveList list;
    if (Failure code = CollectArchiveNames(session.files(), list); code != failure::kNone) {
        ShowTitle(session);
        ShowStatus(session, "Cannot list " + session.files().FolderName() + ": " +
                                std::string(FileFailureReason(code)));
        return std::nullopt;
    }
    DrawChooserFrame(session.console(), list);
    std::optional<std::string> chosen;
    if (!list.names.empty()) {
        do {
            DrawNames(session.console(), list);
        } while (!ActOnChooserKey(WaitForKey(session), list, chosen));
    }
    ShowTitle(session);
    if (!chosen) ShowStatus(session, "No Archive File Found");
    return chosen;
}

}  // namespace tarvex

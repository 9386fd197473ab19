#include "menus/main_program.h"

#include <optional>

#include "conversion/decompress_driver.h"
#include "download/download.h"
#include "download/port_config.h"
#include "platform/keys.h"
#include "menus/chooser.h"
#include "state/program_state.h"
#include "state/screen.h"

namespace tarvex {

namespace {

constexpr int kLastMenuItem = static_cast<int>(ShellState::menuItems.size()) - 1;
// The items stand on rows 6 to 10, one a row.
constexpr int kFirstMenuRow = 6;

void CarryOutMenuItem(ProgramState& ps) {
    switch (ps.menuSelection) {
        case 0:
            ps.dataFileName = ps.newDataFileName;
            if (ps.dataFileName.empty()) {
                ShowStatus(ps, "No New Data File Found");
            } else {
                DeCompressDataFile(ps);
            }
            break;
        case 1: {
            const std::optional<std::uint8_t> archiveChoice = ChooseArchivedFile(ps);
            if (!archiveChoice) break;  // the reason stands on the status row
            if (*archiveChoice == 0) {
                ShowStatus(ps, "No Archive File Found");
            } else {
                ps.dataFileName = ps.archiveNames[*archiveChoice];
                DeCompressDataFile(ps);
            }
            break;
        }
        case 2:
            ps.newDataFileName = DownloadNewData(ps.download);
            ps.menuSelection = 0;
            break;
        case 3:
            ConfigureComPort(ps.download);
            break;
        default:
            ps.quitRequested = 1;
            break;
    }
}

}  // namespace

// The run presents after each flight so that a signal is noticed; its rows are drawn at most
// once a redraw interval, and in full before each wait and at the program's end.
void DeCompressDataFile(ProgramState& ps) {
    const HeldPresents held(ps.console());
    DecompressEnvironment env{ps.console(), ps.files(), ps.clock(), ps.failures,
                              [&ps](int ms) { PauseDiscardingKeys(ps, ms); }};
    DeCompressDataFile(env, ps.dataFileName, ps.decompressMemory);
}

void RunMainMenuOnce(ProgramState& ps) {
    DrawList(ps, ps.menuItems, 0, ps.menuSelection, kLastMenuItem, kFirstMenuRow,
             kFirstMenuRow + kLastMenuItem);
    switch (WaitForKey(ps)) {
        case keys::kDown:
        case keys::kTab:
            if (ps.menuSelection < kLastMenuItem) ++ps.menuSelection;
            break;
        case keys::kUp:
        case keys::kShiftTab:
            if (ps.menuSelection != 0) --ps.menuSelection;
            break;
        case keys::kHome:
            ps.menuSelection = 0;
            break;
        case keys::kEnter:
            CarryOutMenuItem(ps);
            break;
        case keys::kEsc:
            ps.quitRequested = 1;
            break;
        default:
            break;
    }
}

void MainProgram(ProgramState& ps) {
    // The failure handler is in force from here on: every operation reports to HandleError.
    SetStartingValues(ps);
    ShowTitle(ps);
    ps.newDataFileName = DownloadNewData(ps.download);
    ps.menuSelection = 0;
    while (ps.quitRequested == 0) RunMainMenuOnce(ps);
    ShowTitle(ps);
    ps.console().MoveCursor(4, 8);
    ps.console().WriteLine("End of Program");
    EndProgram(ps, 0, "End of Program");
}

}  // namespace tarvex

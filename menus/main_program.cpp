#include "menus/main_program.h"

#include <optional>
#include <string>

#include "conversion/decompress_driver.h"
#include "download/download.h"
#include "download/port_config.h"
#include "menus/chooser.h"
#include "menus/program_state.h"
#include "platform/keys.h"
#include "state/screen.h"

namespace tarvex {

namespace {

constexpr auto kLastMenuItem = MenuItem::EndProgram;
constexpr int kLastMenuIndex = static_cast<int>(kLastMenuItem);
static_assert(kLastMenuIndex + 1 == static_cast<int>(kMenuItemTexts.size()));
// The items stand on rows 6 to 10, one a row.
constexpr int kFirstMenuRow = 6;

MenuItem Next(MenuItem item) {
    return item == kLastMenuItem ? item : static_cast<MenuItem>(static_cast<int>(item) + 1);
}

MenuItem Previous(MenuItem item) {
    return item == MenuItem::DeCompressNewData ? item
                                               : static_cast<MenuItem>(static_cast<int>(item) - 1);
}

void DeCompressNewData(ProgramState& ps) {
    if (ps.menu.newDataFileName.empty()) {
        ShowStatus(ps.session, "No New Data File Found");
    } else {
        DeCompressDataFile(ps, ps.menu.newDataFileName);
    }
}

void DeCompressArchivedData(ProgramState& ps) {
    // Without a name the chooser has said why on the status row.
    if (const std::optional<std::string> name = ChooseArchivedFile(ps))
        DeCompressDataFile(ps, *name);
}

void CarryOutMenuItem(ProgramState& ps) {
    switch (ps.menu.selection) {
        case MenuItem::DeCompressNewData:
            DeCompressNewData(ps);
            break;
        case MenuItem::DeCompressArchivedData:
            DeCompressArchivedData(ps);
            break;
        case MenuItem::DownloadNewData:
            ps.menu.newDataFileName = DownloadNewData(ps.download);
            ps.menu.selection = MenuItem::DeCompressNewData;
            break;
        case MenuItem::ConfigureComPort:
            ConfigureComPort(ps.download);
            break;
        case MenuItem::EndProgram:
            ps.menu.quitRequested = true;
            break;
    }
}

}  // namespace

// The run presents after each flight so that a signal is noticed; its rows are drawn at most
// once a redraw interval, and in full before each wait and at the program's end.
void DeCompressDataFile(ProgramState& ps, const std::string& dataFileName) {
    Session& session = ps.session;
    const HeldPresents held(session.console());
    DecompressEnvironment env{session.console(), session.files(), session.clock(), session.failures,
                              [&session](int ms) { PauseDiscardingKeys(session, ms); }};
    DeCompressDataFile(env, dataFileName, ps.decompressMemory);
}

void RunMainMenuOnce(ProgramState& ps) {
    DrawList(ps.session, kMenuItemTexts, 0, static_cast<int>(ps.menu.selection), kLastMenuIndex,
             kFirstMenuRow, kFirstMenuRow + kLastMenuIndex);
    switch (WaitForKey(ps.session)) {
        case keys::kDown:
        case keys::kTab:
            ps.menu.selection = Next(ps.menu.selection);
            break;
        case keys::kUp:
        case keys::kShiftTab:
            ps.menu.selection = Previous(ps.menu.selection);
            break;
        case keys::kHome:
            ps.menu.selection = MenuItem::DeCompressNewData;
            break;
        case keys::kEnter:
            CarryOutMenuItem(ps);
            break;
        case keys::kEsc:
            ps.menu.quitRequested = true;
            break;
        default:
            break;
    }
}

void MainProgram(ProgramState& ps) {
    // The failure handler is in force from here on: every operation reports to HandleError.
    SetStartingValues(ps);
    ShowTitle(ps.session);
    ps.menu.newDataFileName = DownloadNewData(ps.download);
    ps.menu.selection = MenuItem::DeCompressNewData;
    while (!ps.menu.quitRequested) RunMainMenuOnce(ps);
    ShowTitle(ps.session);
    ps.session.console().MoveCursor(4, 8);
    ps.session.console().WriteLine("End of Program");
    EndProgram(ps.session, 0, "End of Program");
}

}  // namespace tarvex

// ProgramState: what the shell holds for the whole run, one member per concern: the services
// and failure handler every part works through, the download object it hands to the port menu
// and the download, what one de-compress run leaves for the next, and the main menu's own
// values. Only the shell takes it; every other part is handed the Session or the Download.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/decompress_memory.h"
#include "download/download.h"
#include "state/session.h"

namespace tarvex {

// The main menu's items, in the order they stand on its rows.
enum class MenuItem : std::uint8_t {
    DeCompressNewData,
    DeCompressArchivedData,
    DownloadNewData,
    ConfigureComPort,
    EndProgram,
};

inline constexpr std::array<std::string_view, 5> kMenuItemTexts{
    "De-Compress New Data", "De-Compress Archived Data", "Download New Data", "Configure Com Port",
    "End Program"};

// What the main menu keeps from one pass to the next.
struct MenuState {
    MenuItem selection = MenuItem::DeCompressNewData;
    bool quitRequested = false;
    // The file the last download kept, for "De-Compress New Data" ("" when none).
    std::string newDataFileName;
};

struct ProgramState {
    explicit ProgramState(Platform& services) : session(services), download(session) {}
    ProgramState(const ProgramState&) = delete;
    ProgramState& operator=(const ProgramState&) = delete;

    Session session;
    // The port settings and the download's run state and events.
    Download download;
    // Header values and hasFuelFlow that a later de-compress run starts from.
    DecompressMemory decompressMemory;
    MenuState menu;
};

// Gives the values that vary their starting values: the port settings and quitRequested.
void SetStartingValues(ProgramState& ps);

}  // namespace tarvex

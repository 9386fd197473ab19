// ProgramState: the shell's values for the whole run: the menu's, the download object it
// hands to the port menu and the download, and what one de-compress run leaves for the next.
// Only the shell takes it; every other part is handed the Session or the Download. What only
// one data file or one flight uses lives with it (decoding/, conversion/).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/decompress_memory.h"
#include "state/download_state.h"
#include "tarvex_version.h"

namespace tarvex {

inline constexpr int kMaxArchiveNames = 100;

struct ShellState {
    // Fixed for the whole run. Constants, but reached as the values the procedures name, so
    // they keep those names.
    // NOLINTBEGIN(readability-identifier-naming)
    static constexpr std::string_view versionText = kVersionText;
    static constexpr std::array<std::string_view, 5> menuItems{
        "De-Compress New Data", "De-Compress Archived Data", "Download New Data",
        "Configure Com Port", "End Program"};
    // NOLINTEND(readability-identifier-naming)

    std::uint8_t quitRequested = 0;

    std::string newDataFileName;
    std::string dataFileName;
    std::uint8_t menuSelection = 0;
    std::array<std::string, kMaxArchiveNames + 1> archiveNames{};  // entries 1..100
    std::uint8_t archiveCount = 0;
};

struct ProgramState : ShellState, Session {
    explicit ProgramState(Platform& services) : Session(services) {}
    // The port settings and the download's run state and events.
    Download download{*this};
    // Header values and hasFuelFlow that a later de-compress run starts from.
    DecompressMemory decompressMemory;
};

// Gives the values that vary their starting values: the port settings and quitRequested.
void SetStartingValues(ProgramState& ps);

}  // namespace tarvex

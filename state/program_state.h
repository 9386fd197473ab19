// ProgramState: the values that really are program-wide, for the whole run: the menu's, the
// download's and what one de-compress run leaves for the next. What only one data file or one
// flight uses lives with it (decoding/, decompress/).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/error_handler.h"
#include "common/title.h"
#include "decompress/decompress_memory.h"
#include "platform/platform.h"
#include "state/download_state.h"
#include "tarvex_version.h"

namespace tarvex {

inline constexpr int kMaxArchiveNames = 100;

struct ShellState {
    // Fixed for the whole run. Constants, but reached as the values the procedures name, so
    // they keep those names.
    // NOLINTBEGIN(readability-identifier-naming)
    static constexpr std::string_view versionText = kVersionText;
    static constexpr std::uint8_t timerSeconds = 1;
    static constexpr std::array<std::string_view, 11> menuItems{"De-Compress New Data",
                                                                "De-Compress Archived Data",
                                                                "Download New Data",
                                                                "Configure Com Port",
                                                                "End Program",
                                                                "",
                                                                "",
                                                                "",
                                                                "",
                                                                "",
                                                                ""};
    static constexpr std::uint8_t screenRows = kLayoutRows;
    static constexpr float downloadQuietSeconds = 4.0F;
    // NOLINTEND(readability-identifier-naming)

    // The port settings until the configuration file is read.
    std::string portName;
    std::string baudText;
    std::uint8_t quitRequested = 0;

    std::string newDataFileName;
    std::string dataFileName;
    std::uint8_t menuSelection = 0;
    std::uint16_t keyCode = 0;
    std::array<std::string, kMaxArchiveNames + 1> archiveNames{};  // entries 1..100
    std::uint8_t archiveCount = 0;
    std::uint8_t archiveChoice = 0;
    std::uint8_t fileExists = 0;
};

struct ProgramState : ShellState, DownloadState {
    explicit ProgramState(Platform& services)
        : platform(services),
          failures(services.console, services.files, &services.serial, fileExists, screenRows) {}
    Platform& platform;
    FailureHandler failures;
    // Header values and hasFuelFlow that a later de-compress run starts from.
    DecompressMemory decompressMemory;

    Console& console() { return platform.console; }
    FileSystem& files() { return platform.files; }
    Clock& clock() { return platform.clock; }
    SerialPort& serial() { return platform.serial; }
    Waiter& waiter() { return platform.waiter; }
};

// Gives the values that vary their starting values: the port settings and quitRequested.
void SetStartingValues(ProgramState& ps);

// The failure handler for the procedures that work on the program-wide values.
inline void HandleError(ProgramState& ps, std::uint16_t code, int location) {
    ps.failures.HandleError(code, location);
}
inline bool Succeeded(ProgramState& ps, std::uint16_t code, int location) {
    return ps.failures.Succeeded(code, location);
}
[[noreturn]] inline void EndProgram(ProgramState& ps, int exitStatus, std::string lastMessage) {
    ps.failures.EndProgram(exitStatus, std::move(lastMessage));
}

}  // namespace tarvex

// ProgramState: every value shared between the procedures of the program, for the whole run.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "decompress/decompress_state.h"
#include "download/download_state.h"
#include "platform/platform.h"
#include "records/records_state.h"

namespace tarvex {

inline constexpr int kMaxArchiveNames = 100;

struct ShellState {
    std::string versionText;
    std::string csvQuote;
    std::string csvComma;
    std::string csvQuotedS;
    std::string csvQuotedEmpty;
    std::string headerProduct;
    std::string headerAircraft;
    std::string headerFlight;
    std::string headerEngDeg;
    std::string headerOatDeg;
    std::string headerDuration;
    std::string headerPad;
    std::string csvQuotedNA;
    std::string csvLineEnd;
    std::uint8_t timerSeconds = 0;
    std::array<std::string, 11> menuItems{};
    std::string engTempUnit;
    std::string oatTempUnit;
    std::uint8_t screenRows = 0;
    std::string portName;
    std::string baudText;
    std::string csvExtension;
    float downloadQuietSeconds = 0.0F;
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

struct ProgramState : ShellState, DownloadState, DecompressState, RecordsState {
    explicit ProgramState(Platform& services) : platform(services) {}
    Platform& platform;

    Console& console() { return platform.console; }
    FileSystem& files() { return platform.files; }
    Clock& clock() { return platform.clock; }
    SerialPort& serial() { return platform.serial; }
    Waiter& waiter() { return platform.waiter; }
};

// Gives the values that the main program sets up their starting values, in the order the
// program relies on (versionText first, quitRequested last).
void SetStartingValues(ProgramState& ps);

}  // namespace tarvex

// Run state of the de-compress driver: header lines, values taken from them, the flight
// directory and the per-flight header values.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tarvex {

inline constexpr int kMaxFlights = 129;

struct DecompressState {
    std::string lineText;
    std::string lineBody;
    std::string recordLetter;
    std::array<std::string, 8> lineFields{};

    std::string aircraftId;
    std::array<std::int16_t, 8> alarmLimits{};
    std::uint8_t fuelFlowFormat = 0;
    std::int16_t fuelMain = 0;
    std::int16_t fuelAux = 0;
    std::int16_t fuelKFactor = 0;
    // Chooses the fuel-flow unit label; the first field of the "F" line, as fuelFlowFormat.
    std::uint8_t fuelUnitCode = 0;
    std::uint8_t downloadMonth = 0;
    std::uint8_t downloadDay = 0;
    std::uint8_t downloadYear = 0;
    std::uint8_t downloadHour = 0;
    std::uint8_t downloadMinute = 0;
    std::string monitorModel;
    std::string monitorVersion;
    std::string monitorIdLine;
    std::uint8_t useSecondChannelTable = 0;

    std::uint8_t flightCount = 0;
    std::array<std::uint32_t, kMaxFlights> dirFlightLength{};
    std::uint8_t flightIndex = 0;
    std::uint32_t flightLength = 0;

    std::array<std::uint16_t, kMaxFlights> flightNumber{};
    std::array<std::uint8_t, kMaxFlights> flightDay{};
    std::array<std::uint8_t, kMaxFlights> flightMonth{};
    std::array<std::uint8_t, kMaxFlights> flightYear{};
    std::array<std::uint8_t, kMaxFlights> flightSecond{};
    std::array<std::uint8_t, kMaxFlights> flightMinute{};
    std::array<std::uint8_t, kMaxFlights> flightHour{};
    std::array<std::uint8_t, kMaxFlights> flightUnitByte{};
    std::uint32_t flightConfig = 0;

    std::string csvFileName;
    std::string csvSuffix;
    // Whether the current flight's CSV file is open (it is not when all names were taken).
    bool csvFileOpen = false;
    std::string durationText;
    std::uint8_t percentDone = 0;

    // What the last de-compress run met, for a caller that reports it (the batch converter).
    std::uint16_t badCheckValues = 0;   // header lines, flight headers and records that failed
    std::uint16_t flightsCutShort = 0;  // flights that ended inside a record or overran
    bool dataFileIncomplete = false;    // the file ended before its header or its flights did
    bool dataFileMissing = false;       // the data file could not be opened
};

}  // namespace tarvex

// The failure codes that every platform operation reports, by the numbers the program's one
// table of failures knows them by.
#pragma once

#include <cstdint>

namespace tarvex {

enum class [[nodiscard]] Failure : std::uint16_t{
    kNone = 0,  // success
    kNumericOverflow = 6,
    kSerialTimeout = 24,
    kSerialFault = 25,
    // A name that the system keeps for a device in every folder (NUL, CON, AUX, COM1 on
    // Windows): no file can take it.
    kReservedName = 52,
    kFileNotFound = 53,
    kDeviceIo = 57,
    // A new file's name is already taken: returned by FileSystem::CreateNew so that a name that
    // appeared after its probe is passed over, never overwritten.
    kFileExists = 58,
    kDiskFull = 61,
    kReadPastEnd = 62,
    kBadFileName = 64,
    kTooManyFiles = 67,
    kSerialOverflow = 69,
    kWriteProtected = 70,
    kDriveNotReady = 71,
    kMediaError = 72,
    // The file is open in another program that does not share it (Windows refuses it until
    // that program lets it go).
    kFileInUse = 75,
    kPathNotFound = 76,
    kBadLineCrc = 100,
    kBadFlightHeaderCrc = 101,
    kBadRecordCrc = 102,
};

// The number a message shows for a failure.
constexpr int FailureNumber(Failure f) {
    return static_cast<int>(f);
}

// A failure that is passed over on purpose: the reason says why nothing is to be done about it.
// Every other failure is handed to the failure handler or returned.
constexpr void IgnoreFailure(Failure /*failure*/, const char* /*reason*/) {}

namespace failure {

using enum Failure;

// Maps an errno value of a file operation to its failure code.
[[nodiscard]] Failure FromFileErrno(int errnoValue);

}  // namespace failure

}  // namespace tarvex

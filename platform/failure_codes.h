// The numeric failure codes that every platform operation reports (0 means success).
#pragma once

#include <cstdint>

namespace tarvex::failure {

inline constexpr std::uint16_t kNone = 0;
inline constexpr std::uint16_t kNumericOverflow = 6;
inline constexpr std::uint16_t kSerialTimeout = 24;
inline constexpr std::uint16_t kSerialFault = 25;
// A name that the system keeps for a device in every folder (NUL, CON, AUX, COM1 on Windows):
// no file can take it.
inline constexpr std::uint16_t kReservedName = 52;
inline constexpr std::uint16_t kFileNotFound = 53;
inline constexpr std::uint16_t kDeviceIo = 57;
// A new file's name is already taken: returned by FileSystem::CreateNew so that a name that
// appeared after its probe is passed over, never overwritten.
inline constexpr std::uint16_t kFileExists = 58;
inline constexpr std::uint16_t kDiskFull = 61;
inline constexpr std::uint16_t kReadPastEnd = 62;
inline constexpr std::uint16_t kBadFileName = 64;
inline constexpr std::uint16_t kTooManyFiles = 67;
inline constexpr std::uint16_t kSerialOverflow = 69;
inline constexpr std::uint16_t kWriteProtected = 70;
inline constexpr std::uint16_t kDriveNotReady = 71;
inline constexpr std::uint16_t kMediaError = 72;
// The file is open in another program that does not share it (Windows refuses it until that
// program lets it go).
inline constexpr std::uint16_t kFileInUse = 75;
inline constexpr std::uint16_t kPathNotFound = 76;
inline constexpr std::uint16_t kBadLineCrc = 100;
inline constexpr std::uint16_t kBadFlightHeaderCrc = 101;
inline constexpr std::uint16_t kBadRecordCrc = 102;

// Maps an errno value of a file operation to its failure code.
std::uint16_t FromFileErrno(int errnoValue);

}  // namespace tarvex::failure

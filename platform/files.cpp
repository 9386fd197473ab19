#include "platform/files.h"

#include <array>

#include "platform/failure_codes.h"

namespace tarvex {

namespace {

struct FailureReason {
    std::uint16_t code;
    std::string_view text;
};

constexpr std::array<FailureReason, 10> kFailureReasons{{
    {failure::kFileNotFound, "not found"},
    {failure::kFileExists, "the name is taken"},
    {failure::kDiskFull, "disk full"},
    {failure::kReadPastEnd, "ends too early"},
    {failure::kBadFileName, "not a regular file"},
    {failure::kTooManyFiles, "too many files open"},
    {failure::kWriteProtected, "permission denied"},
    {failure::kDriveNotReady, "not ready"},
    {failure::kMediaError, "input/output error"},
    {failure::kPathNotFound, "path not found"},
}};

}  // namespace

std::string_view FileFailureReason(std::uint16_t code) {
    for (const auto& reason : kFailureReasons) {
        if (reason.code == code) return reason.text;
    }
    return "cannot be used";
}

}  // namespace tarvex

/*
 * Words failure codes for messages, tests names for the data extension and draws names for
 * temporary files. The three tasks share no state, so their order does not matter. Making a
 * temporary file is left to the caller's callback, whose failure code alone decides whether
 * another name is drawn.
 */
#include "platform/files.h"

#include <algorithm>
#include <array>
#include <random>

#include "platform/failure_codes.h"

namespace tarvex {

namespace {

struct FailureReason {
    Failure code;
    std::string_view text;
};

// The size must match the entries: a spare one would be zero-filled and give kNone an empty text.
// Codes not listed get the general wording of FileFailureReason.
constexpr std::array<FailureReason, 12> kFailureReasons{{
    {failure::kReservedName, "a device name that Windows reserves in every folder, not a file"},
    {failure::kFileNotFound, "not found"},
    {failure::kFileExists, "the name is taken"},
    {failure::kDiskFull, "disk full"},
    {failure::kReadPastEnd, "ends too early"},
    {failure::kBadFileName, "not a regular file"},
    {failure::kTooManyFiles, "too many files open"},
    {failure::kWriteProtected, "permission denied"},
    {failure::kDriveNotReady, "not ready"},
    {failure::kMediaError, "input/output error"},
    {failure::kFileInUse, "in use by another program"},
    {failure::kPathNotFound, "path not found"},
}};

// A temporary name is drawn again this often before a save gives up: each draw that meets an
// existing name (planted or left over) is passed over, never opened.
constexpr int kTemporaryAttempts = 16;

// Fills the digits from the right, lowest four bits first, so leading zeros stay: 0x1A2B gives
// "00001a2b".
std::string HexText(std::uint32_t value) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string text(8, '0');
    for (auto it = text.rbegin(); it != text.rend(); ++it, value >>= 4U) {
        *it = kDigits[value & 0xFU];
    }
    return text;
}

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string_view FileFailureReason(Failure code) {
    for (const auto& reason : kFailureReasons) {
        if (reason.code == code) return reason.text;
    }
    return "cannot be used";
}

bool HasDataExtension(std::string_view name) {
    constexpr std::string_view kExtension = ".DAT";
    if (name.size() < kExtension.size()) return false;
    std::string_view ext = name.substr(name.size() - kExtension.size());
    // Only the name's side is raised to upper case, so kExtension itself must stay in capitals.
    return std::equal(ext.begin(), ext.end(), kExtension.begin(),
                      [](char c, char wanted) { return AsciiUpper(c) == wanted; });
}

[[nodiscard]] Failure CreateTemporaryBeside(
    const std::string& name, const std::function<Failure(const std::string&)>& create) {
    std::random_device entropy;
    Failure code = failure::kFileExists;
    // Starting from kFileExists lets the first draw happen; success or any other failure ends the
    // loop.
    for (int attempt = 0; attempt < kTemporaryAttempts && code == failure::kFileExists; ++attempt) {
        code = create(name + "." + HexText(entropy()) + ".tmp");
    }
    return code;
}

}  // namespace tarvex

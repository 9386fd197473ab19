// A file name held as UTF-8 text (as the programs hold every name) as the system's path, and
// back. The standard library converts to and from wide text on Windows and keeps the bytes on
// POSIX systems; std::filesystem::path(std::string) would read the bytes in the ANSI code page
// on Windows instead, one character a byte where that page is not UTF-8. Standard library only.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tarvex {

inline std::filesystem::path PathFromText(std::string_view text) {
    return std::filesystem::path(
        std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

inline std::string TextFromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

}  // namespace tarvex

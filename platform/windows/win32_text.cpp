/*
 * Converts between UTF-8 byte strings and UTF-16, and turns Windows error codes into message text.
 * Both converters ask the API for the needed length, size the output, then convert into it, and
 * they refuse malformed input instead of substituting characters. ErrorText passes the system's
 * message through FromWide and falls back to the bare number when no text comes out.
 */
#include "platform/windows/win32_text.h"

#include <windows.h>

#include <cwchar>

namespace tarvex::win32 {

bool ToWide(const std::string& bytes, std::wstring& wide) {
    wide.clear();
    // The API treats a length of 0 as an error, so an empty string has to succeed here.
    if (bytes.empty()) return true;
    const int length = static_cast<int>(bytes.size());
    int needed =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    if (needed <= 0) return false;
    wide.resize(static_cast<std::size_t>(needed));
    return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), length, wide.data(),
                                 needed) == needed;
}

bool FromWide(const wchar_t* wide, std::string& bytes) {
    bytes.clear();
    const int length = static_cast<int>(std::wcslen(wide));
    if (length == 0) return true;
    int needed = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, length, nullptr, 0,
                                       nullptr, nullptr);
    if (needed <= 0) return false;
    bytes.resize(static_cast<std::size_t>(needed));
    return ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, length, bytes.data(), needed,
                                 nullptr, nullptr) == needed;
}

std::string ErrorText(unsigned long error) {
    wchar_t* text = nullptr;
    // The system allocates the text, which LocalFree must release. IGNORE_INSERTS leaves
    // placeholders such as %1 alone, since no arguments are passed for them.
    DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message;
    if (length > 0 && text != nullptr) {
        while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' ||
                              text[length - 1] == L' ' || text[length - 1] == L'.')) {
            text[--length] = L'\0';
        }
        FromWide(text, message);
    }
    if (text != nullptr) ::LocalFree(text);
    if (message.empty()) message = "Windows error " + std::to_string(error);
    return message;
}

}  // namespace tarvex::win32

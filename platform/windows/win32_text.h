// Names and messages between the program's byte strings and Windows' UTF-16.
//
// Names are converted with the ANSI code page, the one the C library uses for the command line,
// getenv and fopen: a name typed on the command line, listed by the directory search and
// opened by the file system is then the same name. The programs' manifest sets that code page
// to UTF-8 (Windows 10 1903 and later), so there every name converts without loss.
#pragma once

#include <string>

namespace tarvex::win32 {

// false when the bytes are no valid name in the code page.
bool ToWide(const std::string& bytes, std::wstring& wide);
// false when the name has characters the code page cannot represent.
bool FromWide(const wchar_t* wide, std::string& bytes);
// The system's text for an error code (GetLastError), without the trailing line end.
std::string ErrorText(unsigned long error);

}  // namespace tarvex::win32

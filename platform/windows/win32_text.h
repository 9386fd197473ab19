// Names and messages between the program's byte strings and Windows' UTF-16.
//
// The programs' byte strings are UTF-8 on every Windows version: the command line is taken as
// wide text (program_text.h), and names listed by the directory search, opened by the file
// system and shown in messages convert through UTF-8, not the ANSI code page, which is UTF-8
// only where the manifest's setting is honoured (Windows 10 1903 and later).
#pragma once

#include <string>

namespace tarvex::win32 {

// false when the bytes are no valid UTF-8.
bool ToWide(const std::string& bytes, std::wstring& wide);
// false when the text is no valid UTF-16 (a lone surrogate).
bool FromWide(const wchar_t* wide, std::string& bytes);
// The system's text for an error code (GetLastError), without the trailing line end.
std::string ErrorText(unsigned long error);

}  // namespace tarvex::win32

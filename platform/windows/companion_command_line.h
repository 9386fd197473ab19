// An argument vector as the one command line CreateProcessW takes, quoted so that the
// program's CommandLineToArgvW gives back the same arguments.
#pragma once

#include <string>
#include <vector>

namespace tarvex::win32 {

// false when an argument is no valid UTF-8.
bool QuotedCommandLine(const std::vector<std::string>& args, std::wstring& line);

}  // namespace tarvex::win32

// Windows' error codes of file operations as the program's failure codes.
#pragma once

#include <cstdint>

namespace tarvex::failure {

// Maps a GetLastError value of a file operation to its failure code, as FromFileErrno does for
// errno values on POSIX systems.
std::uint16_t FromWindowsError(unsigned long error);

}  // namespace tarvex::failure

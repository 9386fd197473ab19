// Windows' error codes of file operations as the program's failure codes.
#pragma once

#include "platform/failure_codes.h"

namespace tarvex::failure {

// Maps a GetLastError value of a file operation to its failure code, as FromFileErrno does for
// errno values on POSIX systems.
[[nodiscard]] Failure FromWindowsError(unsigned long error);

}  // namespace tarvex::failure

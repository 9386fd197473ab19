/*
 * Supplies the shared file contract with two backends, memory and Win32 on disk.
 */
#include "../files_contract.h"
#include "platform/windows/files_win32.h"

namespace tarvex::testing {

std::vector<FilesBackend> FilesBackends() {
    return {MemoryBackend(),
            DiskBackend("Win32", [] { return std::make_unique<Win32FileSystem>(); })};
}

}  // namespace tarvex::testing

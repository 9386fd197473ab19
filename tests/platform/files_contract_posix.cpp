/*
 * Runs the shared file system contract on the in-memory backend and on PosixFileSystem.
 */
#include "files_contract.h"
#include "platform/linux/files_posix.h"

namespace tarvex::testing {

std::vector<FilesBackend> FilesBackends() {
    return {MemoryBackend(),
            DiskBackend("Posix", [] { return std::make_unique<PosixFileSystem>(); })};
}

}  // namespace tarvex::testing

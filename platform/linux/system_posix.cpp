/*
 * Supplies the Linux default serial device names, file system object and standard output mode.
 */
#include <array>

#include "platform/linux/files_posix.h"
#include "platform/system.h"

namespace tarvex {

std::string DefaultSerialDevice(int portNumber) {
    constexpr std::array<const char*, 4> kDevices = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2",
                                                     "/dev/ttyS3"};
    // Ports count from 1: 1 gives /dev/ttyS0, 4 gives /dev/ttyS3. Outside that range the name is
    // empty and the array is not indexed.
    if (portNumber < 1 || portNumber > 4) return {};
    return kDevices[static_cast<std::size_t>(portNumber - 1)];
}

std::unique_ptr<FileSystem> MakeSystemFileSystem() {
    return std::make_unique<PosixFileSystem>();
}

void MakeStandardOutputBinary() {
    // Every stream on this system is binary already.
}

}  // namespace tarvex

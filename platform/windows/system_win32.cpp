#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/system.h"
#include "platform/windows/files_win32.h"

namespace tarvex {

// The \\.\ form names the device itself; plain "COM1" works for COM1 to COM9 only.
std::string DefaultSerialDevice(int portNumber) {
    if (portNumber < 1 || portNumber > 4) return {};
    return "\\\\.\\COM" + std::to_string(portNumber);
}

std::unique_ptr<FileSystem> MakeSystemFileSystem() {
    return std::make_unique<Win32FileSystem>();
}

// Text mode would turn each LF into CR LF.
void MakeStandardOutputBinary() {
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace tarvex

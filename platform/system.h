// What differs between the operating systems beyond the platform interfaces themselves: the
// device a port name stands for, and the system's own file system for the companion programs.
#pragma once

#include <memory>
#include <string>

#include "platform/files.h"

namespace tarvex {

// The device that COMn (n = 1..4) stands for when nothing else is configured: /dev/ttyS0 to
// /dev/ttyS3 on Linux, \\.\COM1 to \\.\COM4 on Windows. "" for any other number.
std::string DefaultSerialDevice(int portNumber);

// The working directory's files through the system's own calls.
std::unique_ptr<FileSystem> MakeSystemFileSystem();

// Standard output passes bytes unchanged (a page or file written there keeps its line ends).
void MakeStandardOutputBinary();

}  // namespace tarvex

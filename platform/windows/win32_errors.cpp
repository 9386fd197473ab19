#include "platform/windows/win32_errors.h"

#include <windows.h>

#include "platform/failure_codes.h"

namespace tarvex::failure {

namespace {
// Missing from MinGW's headers.
constexpr unsigned long kErrorDiskQuotaExceeded = 1295;
}  // namespace

Failure FromWindowsError(unsigned long error) {
    switch (error) {
        case ERROR_SUCCESS:
            return kNone;
        case ERROR_FILE_NOT_FOUND:  // the name itself does not exist
            return kFileNotFound;
        case ERROR_PATH_NOT_FOUND:  // a folder of the path does not exist
        case ERROR_INVALID_DRIVE:   // no such drive letter
            return kPathNotFound;
        case ERROR_HANDLE_DISK_FULL:   // no room on the drive
        case ERROR_DISK_FULL:          // no room on the drive
        case kErrorDiskQuotaExceeded:  // the user's quota is used up
        case ERROR_FILE_TOO_LARGE:     // the file would outgrow what the file system allows
            return kDiskFull;
        case ERROR_INVALID_NAME:            // characters a name may not have (such as ? or *)
        case ERROR_BAD_PATHNAME:            // a path the system cannot parse
        case ERROR_FILENAME_EXCED_RANGE:    // a name or path too long
        case ERROR_BUFFER_OVERFLOW:         // a name too long for the file system
        case ERROR_DIRECTORY:               // the name is a folder, not a file
        case ERROR_NO_UNICODE_TRANSLATION:  // bytes that are no name in the code page
            return kBadFileName;
        case ERROR_TOO_MANY_OPEN_FILES:  // this process has too many files open
        case ERROR_NO_MORE_SEARCH_HANDLES:
            return kTooManyFiles;
        case ERROR_ACCESS_DENIED:  // no permission, or a read-only file
        case ERROR_WRITE_PROTECT:  // a write-protected medium
        case ERROR_CANNOT_MAKE:    // the folder refuses new files
            return kWriteProtected;
        case ERROR_SHARING_VIOLATION:  // another program holds the file open and shares nothing
        case ERROR_LOCK_VIOLATION:     // another program has locked part of the file
            return kFileInUse;
        case ERROR_NOT_READY:             // a removable drive with no medium, or not spun up
        case ERROR_DEV_NOT_EXIST:         // a network drive or USB stick that has gone
        case ERROR_BAD_NETPATH:           // a network path that cannot be reached
        case ERROR_NETNAME_DELETED:       // a network share that went away while in use
        case ERROR_BAD_NET_NAME:          // a share name the server does not know
        case ERROR_DEVICE_NOT_CONNECTED:  // the device behind the drive is not connected
        case ERROR_NO_MEDIA_IN_DRIVE:     // the drive holds no medium
            return kDriveNotReady;
        case ERROR_CRC:               // data on the medium fails its check
        case ERROR_SEEK:              // the drive cannot find the place
        case ERROR_SECTOR_NOT_FOUND:  // the drive cannot find the sector
        case ERROR_WRITE_FAULT:       // the device failed to write
        case ERROR_READ_FAULT:        // the device failed to read
        case ERROR_GEN_FAILURE:       // the device failed in some other way
        case ERROR_IO_DEVICE:         // an input/output error of the device
            return kMediaError;
        case ERROR_HANDLE_EOF:  // a read beyond the end of the file
            return kReadPastEnd;
        case ERROR_FILE_EXISTS:     // a new file's name is taken
        case ERROR_ALREADY_EXISTS:  // a new file's name is taken (as a folder, say)
            return kFileExists;
        default:  // anything unforeseen still ends the program
            return kMediaError;
    }
}

}  // namespace tarvex::failure

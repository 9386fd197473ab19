#include "platform/windows/serial_win32.h"

#include <windows.h>

#include <algorithm>

#include "platform/failure_codes.h"
#include "platform/windows/win32_text.h"

namespace tarvex {

namespace {
// Bytes lost by the driver: the UART's own buffer (CE_OVERRUN) or the driver's queue (CE_RXOVER).
constexpr DWORD kLostBytes = CE_OVERRUN | CE_RXOVER;

// The codes with which Windows says there is no device of that name (an adapter unplugged).
bool MeansNoDevice(unsigned long error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_BAD_NETPATH:
        case ERROR_DEV_NOT_EXIST:
        case ERROR_DEVICE_NOT_CONNECTED:
            return true;
        default:
            return false;
    }
}
}  // namespace

namespace win32 {

std::string SerialOpenFailureText(const std::string& devicePath, unsigned long error) {
    if (MeansNoDevice(error)) return devicePath + ": no such device (is the adapter plugged in?)";
    switch (error) {
        // Windows gives a COM port to one program at a time and refuses every other opener
        // with "access denied".
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_BUSY:
            return devicePath + ": in use by another program";
        case ERROR_INVALID_NAME:
            return devicePath + ": not a serial device name";
        default:
            return devicePath + ": " + ErrorText(error);
    }
}

std::wstring PortLockName(const std::string& devicePath) {
    std::string device = devicePath;
    if (device.size() > 4 && device[0] == '\\' && device[1] == '\\' &&
        (device[2] == '.' || device[2] == '?') && device[3] == '\\') {
        device.erase(0, 4);
    }
    if (!device.empty() && device.back() == ':') device.pop_back();
    for (char& c : device) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c == '\\') c = '/';  // a backslash would name a namespace
    }
    std::wstring wide;
    if (!ToWide(device, wide)) wide.assign(device.begin(), device.end());
    return L"Global\\tarvex-serial-port-" + wide;
}

OpenTrouble OpenTroubleFor(unsigned long error) {
    // "access denied" is a port in use on Windows, not a missing right
    return MeansNoDevice(error) ? OpenTrouble::NoDevice : OpenTrouble::Other;
}

}  // namespace win32

Win32SerialPort::~Win32SerialPort() {
    Close();
}

void Win32SerialPort::Close() {
    if (handle_ != nullptr) ::CloseHandle(handle_);  // drops DTR and RTS; queued bytes are lost
    handle_ = nullptr;
    // Only once the port is closed, so that the next program never finds it still open.
    if (lock_ != nullptr) ::CloseHandle(lock_);
    lock_ = nullptr;
    noticedErrors_ = 0;
    gone_ = false;
}

// Windows gives a port to one program at a time, but not every system that runs the program
// keeps to that (Wine opens a port for each program that asks, and the two then split its
// bytes). A lock that exists while a program holds the device keeps the rule between these
// programs: the lock is an object named after the device, made before the port is opened and
// closed after it, and the system removes it with a program that ends in any way.
bool Win32SerialPort::TakePortLock(const std::string& devicePath) {
    const std::wstring name = win32::PortLockName(devicePath);
    HANDLE lock = ::CreateMutexW(nullptr, FALSE, name.c_str());
    const DWORD error = ::GetLastError();
    // Refused: another user's program holds it. Failed otherwise: no lock can be had, and the
    // system's own rule is all there is.
    if (lock == nullptr) return error != ERROR_ACCESS_DENIED;
    if (error == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(lock);
        return false;
    }
    lock_ = lock;
    return true;
}

Failure Win32SerialPort::FailOpen(const std::string& devicePath, const std::string& why) {
    openFailureText_ = devicePath + ": " + why;
    openTrouble_ = OpenTrouble::Other;
    Close();
    return failure::kSerialFault;
}

Failure Win32SerialPort::Open(const std::string& devicePath, int baud) {
    Close();
    openFailureText_.clear();
    openTrouble_ = OpenTrouble::None;
    std::wstring wide;
    if (!win32::ToWide(devicePath, wide) || wide.empty()) {
        return FailOpen(devicePath, "not a serial device name");
    }
    if (!TakePortLock(devicePath)) {
        openFailureText_ = win32::SerialOpenFailureText(devicePath, ERROR_SHARING_VIOLATION);
        openTrouble_ = win32::OpenTroubleFor(ERROR_SHARING_VIOLATION);
        return failure::kSerialFault;
    }
    // No sharing: the port is this program's alone. Write access is asked for although nothing
    // is sent, since some drivers want it for setting the line up.
    HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        openFailureText_ = win32::SerialOpenFailureText(devicePath, error);
        openTrouble_ = win32::OpenTroubleFor(error);
        Close();
        return failure::kSerialFault;
    }
    handle_ = handle;
    if (::GetFileType(handle) != FILE_TYPE_CHAR) return FailOpen(devicePath, "not a serial device");
    if (Failure code = ConfigureLine(devicePath, baud); code != failure::kNone) return code;
    ::PurgeComm(handle, PURGE_RXABORT | PURGE_RXCLEAR);
    DWORD errors = 0;
    ::ClearCommError(handle, &errors, nullptr);
    return failure::kNone;
}

Failure Win32SerialPort::ConfigureLine(const std::string& devicePath, int baud) {
    // Asks for a receive queue as large as the one the download logic assumes; drivers may keep
    // their own size, which is no failure.
    ::SetupComm(handle_, static_cast<DWORD>(kReceiveQueueSize), 64);
    DCB line{};
    line.DCBlength = sizeof line;
    if (!::GetCommState(handle_, &line)) return FailOpen(devicePath, "not a serial device");
    line.BaudRate = baud == 9600 ? CBR_9600 : CBR_19200;
    line.ByteSize = 8;
    line.Parity = NOPARITY;
    line.StopBits = ONESTOPBIT;
    line.fBinary = TRUE;
    line.fParity = FALSE;
    line.fOutxCtsFlow = FALSE;
    line.fOutxDsrFlow = FALSE;
    line.fDsrSensitivity = FALSE;
    line.fDtrControl = DTR_CONTROL_ENABLE;
    line.fRtsControl = RTS_CONTROL_ENABLE;
    line.fOutX = FALSE;
    line.fInX = FALSE;
    line.fErrorChar = FALSE;
    line.fNull = FALSE;  // a 0 byte is data like any other
    // Otherwise every read fails after a line error until the error is cleared.
    line.fAbortOnError = FALSE;
    if (!::SetCommState(handle_, &line)) {
        return FailOpen(devicePath, "cannot be set to " + std::to_string(baud) + " baud 8N1 (" +
                                        win32::ErrorText(::GetLastError()) + ")");
    }
    // ReadIntervalTimeout MAXDWORD with both totals 0: ReadFile returns at once with what has
    // arrived, even nothing. Waiting is the waiter's business (see waiter_win32.cpp for why it
    // does not wait on the port itself).
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    if (!::SetCommTimeouts(handle_, &timeouts)) {
        return FailOpen(devicePath, win32::ErrorText(::GetLastError()));
    }
    return failure::kNone;
}

bool Win32SerialPort::QueryLine(unsigned long& queued) {
    queued = 0;
    DWORD errors = 0;
    COMSTAT status{};
    // A device that has gone (a USB adapter pulled out) fails here: ERROR_NOT_READY, or
    // ERROR_BAD_COMMAND / ERROR_GEN_FAILURE / ERROR_ACCESS_DENIED depending on the driver.
    if (!::ClearCommError(handle_, &errors, &status)) {
        gone_ = true;
        return false;
    }
    noticedErrors_ |= errors;
    queued = status.cbInQue;
    return true;
}

bool Win32SerialPort::HasNews() {
    if (handle_ == nullptr) return false;
    unsigned long queued = 0;
    if (!QueryLine(queued)) return true;
    return queued > 0 || (noticedErrors_ & kLostBytes) != 0;
}

Failure Win32SerialPort::BytesWaiting(std::size_t& count) {
    count = 0;
    if (handle_ == nullptr) return failure::kDeviceIo;
    unsigned long queued = 0;
    if (gone_ || !QueryLine(queued)) return failure::kDeviceIo;
    if ((noticedErrors_ & kLostBytes) != 0) {
        noticedErrors_ = 0;
        return failure::kSerialOverflow;
    }
    noticedErrors_ = 0;  // framing and parity errors: the byte is kept as received, as on Linux
    count = std::min(static_cast<std::size_t>(queued), kReceiveQueueSize);
    return failure::kNone;
}

Failure Win32SerialPort::Read(std::uint8_t* buffer, std::size_t count, std::size_t& got) {
    got = 0;
    if (handle_ == nullptr) return failure::kDeviceIo;
    if (count == 0) return failure::kNone;
    DWORD n = 0;
    DWORD asked = static_cast<DWORD>(std::min<std::size_t>(count, 1U << 30));
    if (!::ReadFile(handle_, buffer, asked, &n, nullptr)) {
        gone_ = true;
        return failure::kDeviceIo;
    }
    got = n;
    return failure::kNone;
}

}  // namespace tarvex

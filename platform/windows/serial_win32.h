// The serial line through the Win32 communications API: COM ports, USB adapters, and under
// Wine a pseudo-terminal that a dosdevices link names as a COM port.
#pragma once

#include <cstdint>
#include <string>

#include "platform/serial.h"

namespace tarvex {

class Win32SerialPort final : public SerialPort {
  public:
    Win32SerialPort() = default;
    ~Win32SerialPort() override;
    Win32SerialPort(const Win32SerialPort&) = delete;
    Win32SerialPort& operator=(const Win32SerialPort&) = delete;

    // Failures are 25 (serial device fault) with OpenFailureText() naming the device and why.
    [[nodiscard]] Failure Open(const std::string& devicePath, int baud) override;
    void Close() override;
    bool IsOpen() const override { return handle_ != nullptr; }
    // 57 when the device has gone away, 69 when the driver lost bytes since the last call.
    [[nodiscard]] Failure BytesWaiting(std::size_t& count) override;
    // Never waits: the port's read time-outs make ReadFile return what has arrived at once.
    [[nodiscard]] Failure Read(std::uint8_t* buffer, std::size_t count, std::size_t& got) override;
    std::string OpenFailureText() const override { return openFailureText_; }
    OpenTrouble LastOpenTrouble() const override { return openTrouble_; }
    std::vector<FoundSerialPort> FindPorts() const override { return FindSerialPorts({}); }

    // For the waiter: true when bytes have arrived, or the driver has an error or the device
    // has gone, so that BytesWaiting has something to report. Errors stay noted for it.
    bool HasNews();

  private:
    [[nodiscard]] Failure FailOpen(const std::string& devicePath, const std::string& why);
    [[nodiscard]] Failure ConfigureLine(const std::string& devicePath, int baud);
    // ClearCommError: the queue length and the error flags (which it also resets).
    bool QueryLine(unsigned long& queued);
    // false when another program holds the device's lock.
    bool TakePortLock(const std::string& devicePath);

    void* handle_ = nullptr;  // a HANDLE; nullptr while closed
    void* lock_ = nullptr;    // the device's named lock while this program holds it
    std::string openFailureText_;
    OpenTrouble openTrouble_ = OpenTrouble::None;
    unsigned long noticedErrors_ = 0;  // CE_ flags seen by HasNews and not yet reported
    bool gone_ = false;
};

namespace win32 {
// The plain words for a GetLastError value of opening a serial device, after the device path.
std::string SerialOpenFailureText(const std::string& devicePath, unsigned long error);
OpenTrouble OpenTroubleFor(unsigned long error);
// The name of the lock that stands for a device, one for each port however it is written
// (COM1, com1:, \\.\COM1), in the namespace of every session, since a port is the machine's.
std::wstring PortLockName(const std::string& devicePath);
}  // namespace win32

}  // namespace tarvex

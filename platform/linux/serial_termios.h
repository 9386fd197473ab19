// The serial line through POSIX termios: real ports, USB adapters and pseudo-terminals alike.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/serial.h"

namespace tarvex {

class TermiosSerialPort final : public SerialPort {
  public:
    // Ports are looked for below root (see FindSerialPorts).
    explicit TermiosSerialPort(std::string root = "/") : root_(std::move(root)) {}
    ~TermiosSerialPort() override;
    TermiosSerialPort(const TermiosSerialPort&) = delete;
    TermiosSerialPort& operator=(const TermiosSerialPort&) = delete;

    // Failures are 25 (serial device fault) with OpenFailureText() naming the device and why.
    [[nodiscard]] Failure Open(const std::string& devicePath, int baud) override;
    void Close() override;
    bool IsOpen() const override { return fd_ >= 0; }
    // 57 when the device has gone away, 69 when the driver counted an overrun since the last call.
    [[nodiscard]] Failure BytesWaiting(std::size_t& count) override;
    [[nodiscard]] Failure Read(std::uint8_t* buffer, std::size_t count, std::size_t& got) override;
    std::string OpenFailureText() const override { return openFailureText_; }
    OpenTrouble LastOpenTrouble() const override { return openTrouble_; }
    std::vector<FoundSerialPort> FindPorts() const override { return FindSerialPorts(root_); }
    int WaitDescriptor() const override { return fd_; }

  private:
    [[nodiscard]] Failure FailOpen(const std::string& devicePath, int errnoValue);
    [[nodiscard]] Failure ConfigureLine(const std::string& devicePath, int baud);
    bool HasHungUp() const;
    bool OverrunSinceLastCheck();

    std::string root_;
    int fd_ = -1;
    bool exclusive_ = false;  // TIOCEXCL was set through fd_
    std::string openFailureText_;
    OpenTrouble openTrouble_ = OpenTrouble::None;
    bool countsOverruns_ = false;
    std::uint64_t overruns_ = 0;
};

// The plain words for an errno value of opening a serial device, after the device path, in at
// most 80 columns (a status row): device and reason first, a hint only where it fits.
std::string SerialOpenFailureText(const std::string& devicePath, int errnoValue);
OpenTrouble OpenTroubleFor(int errnoValue);

}  // namespace tarvex

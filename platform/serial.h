// The receive-only serial line from the monitor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/failure_codes.h"

#include "platform/serial_ports.h"

namespace tarvex {

// Why the last open failed, for texts that say what to do about it.
enum class OpenTrouble : std::uint8_t {
    None,
    NoDevice,  // no such device, or a node with no port behind it
    Denied,    // the user may not open it
    Other,
};

class SerialPort {
  public:
    virtual ~SerialPort() = default;

    // Opens a device for receiving at 9600 or 19200 baud, 8N1, raw, no flow control, DTR and
    // RTS asserted, for this program alone. Returns a failure code; OpenFailureText() then says
    // in plain words what went wrong.
    [[nodiscard]] virtual Failure Open(const std::string& devicePath, int baud) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Bytes received and not yet read. A device that has gone away reports a failure code.
    [[nodiscard]] virtual Failure BytesWaiting(std::size_t& count) = 0;
    // Reads up to count bytes without waiting, unchanged.
    [[nodiscard]] virtual Failure Read(std::uint8_t* buffer, std::size_t count,
                                       std::size_t& got) = 0;
    virtual std::string OpenFailureText() const = 0;
    virtual OpenTrouble LastOpenTrouble() const { return OpenTrouble::Other; }
    // The ports of this kind the machine has, numbered (FindSerialPorts); none by default.
    virtual std::vector<FoundSerialPort> FindPorts() const { return {}; }
    // A descriptor that becomes readable when bytes arrive (-1 when there is none).
    virtual int WaitDescriptor() const { return -1; }
};

// The size of the receive queue that the download logic assumes.
inline constexpr std::size_t kReceiveQueueSize = 8192;

}  // namespace tarvex

#include "download/serial_setup.h"

#include <cstdlib>

#include "platform/failure_codes.h"
#include "platform/system.h"
#include "shell/program_state.h"

namespace tarvex {

namespace {
constexpr std::int64_t kReopenIntervalMs = 1000;

struct PortEntry {
    const char* name;
    const char* interruptField;
    const char* environmentVariable;
};

constexpr PortEntry kPorts[4] = {
    {"COM1:", ",IR4", "TARVEX_COM1"},
    {"COM2:", ",IR3", "TARVEX_COM2"},
    {"COM3:", "", "TARVEX_COM3"},
    {"COM4:", "", "TARVEX_COM4"},
};

int BaudRate(const std::string& baudText) {
    return baudText == "9600" ? 9600 : 19200;
}

void EnableTimerEvents(ProgramState& ps) {
    ps.tickEvent.enabled = true;
    ps.tickEvent.nextDueMs = ps.clock().MonotonicMs() + std::int64_t{1000} * ps.timerSeconds;
}

}  // namespace

std::string DevicePathForPort(int portNumber) {
    if (portNumber < 1 || portNumber > 4) return {};
    const PortEntry& port = kPorts[portNumber - 1];
    const char* overridden = std::getenv(port.environmentVariable);
    return overridden != nullptr && *overridden != '\0' ? overridden
                                                        : DefaultSerialDevice(portNumber);
}

void SetStandardComBases(ProgramState& ps) {
    ps.devicePath = DevicePathForPort(ps.portNumber);
}

void BuildSerialOptions(ProgramState& ps) {
    ps.serialOptions = ps.baudText + ",N,8,1,CS0,DS0,CD0";
    for (int i = 0; i < 4; ++i) {
        if (ps.portName == kPorts[i].name) {
            ps.portNumber = static_cast<std::uint8_t>(i + 1);
            ps.serialOptions += kPorts[i].interruptField;
            break;
        }
    }
}

void OpenSerialPort(ProgramState& ps) {
    SetStandardComBases(ps);
    ps.reopenDueMs = 0;
    std::uint16_t code = ps.serial().Open(ps.devicePath, BaudRate(ps.baudText));
    // A port that cannot be opened is not a failure that ends anything: the download says so
    // and tries again a second later.
    if (code != failure::kNone) ps.reopenDueMs = ps.clock().MonotonicMs() + kReopenIntervalMs;
    ps.arrivalEvent.enabled = true;
    EnableTimerEvents(ps);
}

void ReopenSerialPort(ProgramState& ps) {
    ps.tickEvent.enabled = false;
    ps.serial().Close();
    SetStandardComBases(ps);
    std::uint16_t code = ps.serial().Open(ps.devicePath, BaudRate(ps.baudText));
    // A failed reopening is not handed to the failure handler again (that would reopen in turn):
    // the download tries again a second later.
    ps.reopenDueMs = code == failure::kNone ? 0 : ps.clock().MonotonicMs() + kReopenIntervalMs;
    // The tick keeps its phase: restarting it here would hold it off for as long as the
    // reopenings go on once a second.
    ps.tickEvent.enabled = true;
}

}  // namespace tarvex

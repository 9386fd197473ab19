#include "download/serial_setup.h"

#include "download/port_binding.h"
#include "platform/failure_codes.h"
#include "state/program_state.h"

namespace tarvex {

namespace {
constexpr std::int64_t kReopenIntervalMs = 1000;

struct PortEntry {
    const char* name;
    const char* interruptField;
};

constexpr PortEntry kPorts[4] = {
    {"COM1:", ",IR4"},
    {"COM2:", ",IR3"},
    {"COM3:", ""},
    {"COM4:", ""},
};

int BaudRate(const std::string& baudText) {
    return baudText == "9600" ? 9600 : 19200;
}

void EnableTimerEvents(ProgramState& ps) {
    ps.tickEvent.enabled = true;
    ps.tickEvent.nextDueMs = ps.clock().MonotonicMs() + std::int64_t{1000} * ps.timerSeconds;
}

PortBinding CurrentBinding(const ProgramState& ps) {
    return {ps.devicePath, ps.deviceOrigin, ps.deviceLabel};
}

// Below the status rows, where the download screen is empty.
constexpr int kDeviceRow = 5;

void ShowDeviceRow(ProgramState& ps) {
    if (ps.portNumber == 0) return;
    std::string text = DeviceRowText(ps.portNumber, CurrentBinding(ps));
    text.resize(static_cast<std::size_t>(kScreenColumns),
                ' ');  // over a longer device shown before
    ps.console().MoveCursor(kDeviceRow, 1);
    ps.console().WriteLine(text);
}

// Opens the bound device; a number that stands for nothing is not opened at all. The status
// text for a failure is made here, where the binding is known.
std::uint16_t OpenBoundDevice(ProgramState& ps) {
    ps.portTroubleText.clear();
    const bool bound = !ps.devicePath.empty();
    std::uint16_t code =
        bound ? ps.serial().Open(ps.devicePath, BaudRate(ps.baudText)) : failure::kSerialFault;
    if (code != failure::kNone) {
        ps.portTroubleText =
            PortTroubleText(ps.portNumber, CurrentBinding(ps),
                            bound ? ps.serial().LastOpenTrouble() : OpenTrouble::NoDevice,
                            bound ? ps.serial().OpenFailureText() : std::string(), ps.foundPorts);
    }
    return code;
}

}  // namespace

void SetStandardComBases(ProgramState& ps) {
    ps.foundPorts = ps.serial().FindPorts();
    PortBinding binding = BindPort(ps.portNumber, ps.foundPorts);
    ps.devicePath = binding.devicePath;
    ps.deviceOrigin = binding.origin;
    ps.deviceLabel = binding.label;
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
    ShowDeviceRow(ps);
    ps.reopenDueMs = 0;
    std::uint16_t code = OpenBoundDevice(ps);
    // A port that cannot be opened is not a failure that ends anything: the download says so
    // and tries again a second later.
    if (code != failure::kNone) ps.reopenDueMs = ps.clock().MonotonicMs() + kReopenIntervalMs;
    ps.arrivalEvent.enabled = true;
    EnableTimerEvents(ps);
}

void ReopenSerialPort(ProgramState& ps) {
    ps.tickEvent.enabled = false;
    ps.serial().Close();
    // A found adapter pulled out is waited for under its own name (a by-id name stays the same
    // when it is plugged in again); any other binding is made anew, so an adapter plugged in
    // while the download waits is found.
    if (ps.deviceOrigin != DeviceOrigin::Found) {
        const std::string before = ps.devicePath;
        SetStandardComBases(ps);
        if (ps.devicePath != before) ShowDeviceRow(ps);
    }
    std::uint16_t code = OpenBoundDevice(ps);
    // A failed reopening is not handed to the failure handler again (that would reopen in turn):
    // the download tries again a second later.
    ps.reopenDueMs = code == failure::kNone ? 0 : ps.clock().MonotonicMs() + kReopenIntervalMs;
    // The tick keeps its phase: restarting it here would hold it off for as long as the
    // reopenings go on once a second.
    ps.tickEvent.enabled = true;
}

}  // namespace tarvex

#include "download/serial_setup.h"

#include <array>
#include <string_view>

#include "download/download.h"
#include "download/port_binding.h"
#include "platform/failure_codes.h"

namespace tarvex {

namespace {
constexpr std::int64_t kReopenIntervalMs = 1000;

// The interrupt field of each port's device string, by port number from 1.
constexpr std::array<std::string_view, kPortNames.size()> kInterruptFields{",IR4", ",IR3", "", ""};

int BaudRate(const std::string& baudText) {
    return baudText == "9600" ? 9600 : 19200;
}

void StartTick(DownloadRecord& dl) {
    dl.events.tickDueMs = dl.clock().MonotonicMs() + 1000 * dl.timerSeconds;
}

PortBinding CurrentBinding(const DownloadRecord& dl) {
    return {dl.port.devicePath, dl.run.deviceOrigin, dl.run.deviceLabel};
}

// Below the status rows, where the download screen is empty.
constexpr int kDeviceRow = 5;

void ShowDeviceRow(DownloadRecord& dl) {
    if (dl.port.portNumber() == 0) return;
    std::string text = DeviceRowText(dl.port.portNumber(), CurrentBinding(dl));
    text.resize(static_cast<std::size_t>(kScreenColumns),
                ' ');  // over a longer device shown before
    dl.console().MoveCursor(kDeviceRow, 1);
    dl.console().WriteLine(text);
}

// Opens the bound device; a number that stands for nothing is not opened at all. The status
// text for a failure is made here, where the binding is known.
[[nodiscard]] Failure OpenBoundDevice(DownloadRecord& dl) {
    dl.run.portTroubleText.clear();
    const bool bound = !dl.port.devicePath.empty();
    Failure code = bound ? dl.serial().Open(dl.port.devicePath, BaudRate(dl.port.baudText))
                         : failure::kSerialFault;
    if (code != failure::kNone) {
        dl.run.portTroubleText = PortTroubleText(
            dl.port.portNumber(), CurrentBinding(dl),
            bound ? dl.serial().LastOpenTrouble() : OpenTrouble::NoDevice,
            bound ? dl.serial().OpenFailureText() : std::string(), dl.run.foundPorts);
    }
    return code;
}

}  // namespace

void SetStandardComBases(DownloadRecord& dl) {
    dl.run.foundPorts = dl.serial().FindPorts();
    PortBinding binding = BindPort(dl.port.portNumber(), dl.run.foundPorts);
    dl.port.devicePath = binding.devicePath;
    dl.run.deviceOrigin = binding.origin;
    dl.run.deviceLabel = binding.label;
}

std::string BuildSerialOptions(const PortSettings& port) {
    std::string options = port.baudText + ",N,8,1,CS0,DS0,CD0";
    if (const std::uint8_t number = port.portNumber(); number != 0) {
        options += kInterruptFields[number - 1U];
    }
    return options;
}

void OpenSerialPort(DownloadRecord& dl) {
    SetStandardComBases(dl);
    ShowDeviceRow(dl);
    dl.events.reopenDueMs.reset();
    Failure code = OpenBoundDevice(dl);
    // A port that cannot be opened is not a failure that ends anything: the download says so
    // and tries again a second later.
    if (code != failure::kNone)
        dl.events.reopenDueMs = dl.clock().MonotonicMs() + kReopenIntervalMs;
    StartTick(dl);
}

void OpenSerialPort(Download& dl) {
    OpenSerialPort(dl.record_);
}

void ReopenSerialPort(DownloadRecord& dl) {
    dl.serial().Close();
    // A found adapter pulled out is waited for under its own name (a by-id name stays the same
    // when it is plugged in again); any other binding is made anew, so an adapter plugged in
    // while the download waits is found.
    if (dl.run.deviceOrigin != DeviceOrigin::Found) {
        const std::string before = dl.port.devicePath;
        SetStandardComBases(dl);
        if (dl.port.devicePath != before) ShowDeviceRow(dl);
    }
    Failure code = OpenBoundDevice(dl);
    // A failed reopening ends nothing: the download tries again a second later. The tick keeps
    // its phase: restarting it here would hold it off for as long as the reopenings go on.
    dl.events.reopenDueMs.reset();
    if (code != failure::kNone)
        dl.events.reopenDueMs = dl.clock().MonotonicMs() + kReopenIntervalMs;
}

}  // namespace tarvex

// What each of COM1..COM4 stands for on this machine, and the texts that say so.
#pragma once

#include <string>
#include <vector>

#include "download/download_record.h"
#include "platform/serial.h"

namespace tarvex {

struct PortBinding {
    std::string devicePath;  // "" when the number stands for nothing
    DeviceOrigin origin = DeviceOrigin::None;
    std::string label;  // the found port's PortLabel, "" for others
};

// COMn (1..4): TARVEX_COMn when set; otherwise the found port numbered n; when nothing at all
// was found, the system's own device for the number (DefaultSerialDevice); otherwise nothing.
PortBinding BindPort(int portNumber, const std::vector<FoundSerialPort>& found);

// "COM1 = /dev/serial/by-id/usb-...", in width columns (a long device keeps its end).
std::string DeviceRowText(int portNumber, const PortBinding& binding, std::size_t width = 80);

// Why COMn is not open, in words for the status row, naming the ports that were found.
std::string PortTroubleText(int portNumber, const PortBinding& binding, OpenTrouble trouble,
                            const std::string& openFailureText,
                            const std::vector<FoundSerialPort>& found);

// The lines of `tarvex --list-ports`: a TARVEX_COMn setting first, then every found port (a
// number that a setting takes over is none for its found port); one line when there is none.
std::vector<std::string> PortListLines(std::vector<FoundSerialPort> found);

}  // namespace tarvex

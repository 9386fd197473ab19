// Binding a download to one of the four ports: device table, device string, open, reopen.
#pragma once

#include <string>

namespace tarvex {

class Download;
struct PortSettings;

// The device string the download opens the port with and row 2 shows, made from baudText and
// the port's number.
std::string BuildSerialOptions(const PortSettings& port);
// Opens the port for receiving and starts the one-second tick. The device the port stands for
// is shown on row 5; when the open fails, portTroubleText says why and a reopening is due.
void OpenSerialPort(Download& dl);

}  // namespace tarvex

// Binding a download to one of the four ports: device table, device string, open, reopen.
#pragma once

#include <string>

namespace tarvex {

struct Download;
struct PortSettings;

// Finds the machine's serial ports and binds portNumber to its device (BindPort): sets
// foundPorts, devicePath, deviceOrigin and deviceLabel.
void SetStandardComBases(Download& dl);
// The device string the download opens the port with (serialOptions), made from baudText and
// the port's number.
std::string BuildSerialOptions(const PortSettings& port);
// Opens the port for receiving and starts the one-second tick. The device the port stands for
// is shown on row 5; when the open fails, portTroubleText says why and a reopening is due.
void OpenSerialPort(Download& dl);
// Closes and opens the port again. When the open fails, the next attempt is made no sooner
// than a second later.
void ReopenSerialPort(Download& dl);

}  // namespace tarvex

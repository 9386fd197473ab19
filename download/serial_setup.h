// Binding a download to one of the four ports: device table, device string, open, reopen.
#pragma once

#include <string>

namespace tarvex {

struct ProgramState;

// The device each of COM1..COM4 stands for: TARVEX_COM1..TARVEX_COM4 when set, otherwise the
// system's own device for the port (DefaultSerialDevice). Read anew before every open.
// portNumber 1..4; "" for anything else.
std::string DevicePathForPort(int portNumber);
// Rebuilds the port-to-device table before an open (sets devicePath from portNumber).
void SetStandardComBases(ProgramState& ps);
// serialOptions and portNumber from portName and baudText.
void BuildSerialOptions(ProgramState& ps);
// Opens the port for receiving and enables the arrival and the one-second timer events.
void OpenSerialPort(ProgramState& ps);
// Closes and opens the port again with the timer events disabled around it. When the open
// fails, the next attempt is made no sooner than a second later.
void ReopenSerialPort(ProgramState& ps);

}  // namespace tarvex

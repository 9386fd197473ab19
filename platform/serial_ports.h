// The serial ports a machine has, found by asking the system, and the COM numbers they take.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvex {

struct FoundSerialPort {
    // 1..4 for the menu's COM number the port takes, 0 for none.
    int comNumber = 0;
    // The number the system itself gives the port (COM7 on Windows), 0 where it gives none.
    int ownComNumber = 0;
    std::string devicePath;  // what is opened: a /dev/serial/by-id link, /dev/ttyS0, \\.\COM7
    std::string node;        // the device itself: /dev/ttyUSB0, /dev/ttyS0, COM7
    std::string byIdName;    // the name under /dev/serial/by-id, "" for none
    std::string driver;      // ftdi_sio, cdc_acm, serial8250; on Windows the device object
    std::string usbId;       // vendor:product in hexadecimal, "" for no USB device
    std::string product;     // the USB device's own name, "" for none
};

// Gives the menu's numbers 1..4 to found ports: a number whose own port was found stands for
// it, and the numbers left take, in order, the ports whose own number no menu item names.
void NumberSerialPorts(std::vector<FoundSerialPort>& ports);

// A device's text as it may be shown on a terminal or a screen row. A USB product name or a
// by-id name is whatever the device or a udev rule made it, so control characters (bytes 0 to
// 31 and 127, and U+0080 to U+009F) and bytes that are no UTF-8 are shown as \xNN, two
// lowercase hexadecimal digits a byte: such a text can neither move the cursor nor split a line.
// Everything else, a backslash too, stays as it is (udev's own \x20 in a by-id name among it).
std::string ShownDeviceText(std::string_view text);

// One line of `tarvex --list-ports`: COM number (or "none"), device, by-id name and what the
// system says of it, the absent fields left out, every text as ShownDeviceText shows it.
std::string PortListLine(const FoundSerialPort& port);

// A short name for a found port in a status text: the USB product name, else the device, as
// ShownDeviceText shows it.
std::string PortLabel(const FoundSerialPort& port);

// The serial ports with hardware behind them, numbered, in the order they take COM numbers.
// On Linux root stands for "/": sysfs and /dev are read below it, so a test can lay out a
// machine of its own. Windows asks the system and ignores root.
std::vector<FoundSerialPort> FindSerialPorts(const std::string& root);

// Why a device named for a COM number (TARVEX_COMn) cannot be opened as it stands, in a few
// words ("missing: no such device"); "" when it is there or when the system cannot tell.
std::string DeviceAbsence(const std::string& device);

// Where FindSerialPorts looks in this program: "/" unless TARVEX_PORT_ROOT names a folder
// standing in for it (for tests; it changes nothing else).
std::string SerialPortsRoot();

}  // namespace tarvex

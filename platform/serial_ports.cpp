/*
 * Assigns the menu's COM numbers to found serial ports and turns a port's record into text.
 * NumberSerialPorts fills comNumber in place and PortListLine prints that field, so a listing
 * shows "none" for ports not numbered beforehand. PortLabel does not depend on the numbering.
 */
#include "platform/serial_ports.h"

#include <algorithm>

namespace tarvex {

namespace {

constexpr int kMenuPorts = 4;

bool IsMenuNumber(int number) {
    return number >= 1 && number <= kMenuPorts;
}

void AppendField(std::string& line, const char* label, const std::string& value) {
    if (value.empty()) return;
    line += "  ";
    line += label;
    line += value;
}

}  // namespace

// Needs two passes, since a later port may own a number an earlier one would otherwise take: own
// numbers 7, 2 and 0 leave 1, 3 and 4 free and come out as 1, 2 and 3.
void NumberSerialPorts(std::vector<FoundSerialPort>& ports) {
    std::vector<int> freeNumbers;
    for (int number = 1; number <= kMenuPorts; ++number) {
        const bool own = std::any_of(ports.begin(), ports.end(), [number](const auto& port) {
            return port.ownComNumber == number;
        });
        if (!own) freeNumbers.push_back(number);
    }
    auto next = freeNumbers.begin();
    for (auto& port : ports) {
        if (IsMenuNumber(port.ownComNumber)) {
            port.comNumber = port.ownComNumber;
        } else {
            port.comNumber = next != freeNumbers.end() ? *next++ : 0;
        }
    }
}

std::string PortListLine(const FoundSerialPort& port) {
    std::string line = port.comNumber != 0 ? "COM" + std::to_string(port.comNumber) : "none";
    line += "  " + port.node;
    AppendField(line, "by-id ", port.byIdName);
    AppendField(line, "driver ", port.driver);
    AppendField(line, "usb ", port.usbId);
    AppendField(line, "", port.product);
    return line;
}

std::string PortLabel(const FoundSerialPort& port) {
    if (!port.product.empty()) return port.product;
    // Either separator ends the directory part, so /dev/ttyUSB0 gives ttyUSB0.
    const std::size_t slash = port.node.find_last_of("/\\");
    return slash == std::string::npos ? port.node : port.node.substr(slash + 1);
}

}  // namespace tarvex

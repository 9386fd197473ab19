#include "platform/serial_ports.h"

#include <algorithm>
#include <array>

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

void NumberSerialPorts(std::vector<FoundSerialPort>& ports) {
    std::array<bool, kMenuPorts + 1> taken{};
    for (auto& port : ports) {
        port.comNumber = 0;
        if (IsMenuNumber(port.ownComNumber) && !taken[port.ownComNumber]) {
            port.comNumber = port.ownComNumber;
            taken[port.ownComNumber] = true;
        }
    }
    int next = 1;
    for (auto& port : ports) {
        if (port.comNumber != 0 || IsMenuNumber(port.ownComNumber)) continue;
        while (next <= kMenuPorts && taken[next]) ++next;
        if (next > kMenuPorts) return;
        port.comNumber = next;
        taken[next] = true;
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
    const std::size_t slash = port.node.find_last_of("/\\");
    return slash == std::string::npos ? port.node : port.node.substr(slash + 1);
}

}  // namespace tarvex

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/serial_ports.h"

namespace tarvex {

namespace {

namespace fs = std::filesystem;

// How far above a tty's device sysfs is searched for the USB device it belongs to: an ACM
// port's device is the USB interface, a usb-serial port's is one below it.
constexpr int kUsbDeviceLevels = 4;
constexpr const char* kUnknownUartType = "0";

std::string FirstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    line.erase(line.find_last_not_of(" \t\r\n") + 1);
    return line;
}

std::vector<std::string> SortedNames(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// ttyS10 after ttyS9: the number, not the text, orders UARTs.
int UartNumber(const std::string& name) {
    if (name.size() <= 4 || name.compare(0, 4, "ttyS") != 0) return -1;
    const std::string digits = name.substr(4);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return -1;
    }
    return std::atoi(digits.c_str());
}

bool IsUsbSerialName(const std::string& name) {
    return name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0;
}

// Newer kernels hang a UART's tty below the serial core's own port and controller devices (bus
// serial-base, drivers "port" and "ctrl"); the driver a user knows is the one above them.
std::string DriverOf(fs::path device) {
    for (int level = 0; level < kUsbDeviceLevels; ++level) {
        std::error_code error;
        const fs::path driver = fs::read_symlink(device / "driver", error);
        if (error) return "";
        if (driver.string().find("/serial-base/") == std::string::npos) {
            return driver.filename().string();
        }
        device /= "..";
    }
    return "";
}

// Driver and USB identity from the tty's sysfs entry; a missing entry leaves them empty.
void DescribeFromSysfs(const fs::path& ttyEntry, FoundSerialPort& port) {
    std::error_code error;
    port.driver = DriverOf(ttyEntry / "device");
    fs::path device = fs::canonical(ttyEntry / "device", error);
    for (int level = 0; !error && level < kUsbDeviceLevels && device.has_relative_path(); ++level) {
        if (fs::exists(device / "idVendor", error)) {
            port.usbId = FirstLine(device / "idVendor") + ":" + FirstLine(device / "idProduct");
            port.product = FirstLine(device / "product");
            return;
        }
        device = device.parent_path();
    }
}

class PortSearch {
  public:
    explicit PortSearch(const fs::path& root) : root_(root), ttyClass_(root / "sys/class/tty") {}

    // A ttyS node exists whether or not a UART is behind it; sysfs gives the type of one that
    // is, and 0 for none.
    void AddUarts() {
        std::vector<std::string> uarts;
        for (const auto& name : SortedNames(ttyClass_)) {
            if (UartNumber(name) < 0) continue;
            const std::string type = FirstLine(ttyClass_ / name / "type");
            if (!type.empty() && type != kUnknownUartType) uarts.push_back(name);
        }
        std::sort(uarts.begin(), uarts.end(), [](const std::string& a, const std::string& b) {
            return UartNumber(a) < UartNumber(b);
        });
        for (const auto& name : uarts) Add(name, (root_ / "dev" / name).string(), "");
    }

    // The by-id names stay the same across replugging and reboots, so they give the order and
    // they are what is opened. A link whose device is gone is no port.
    void AddByIdLinks() {
        const fs::path byId = root_ / "dev/serial/by-id";
        for (const auto& name : SortedNames(byId)) {
            std::error_code error;
            const fs::path target = fs::canonical(byId / name, error);
            if (error) continue;
            Add(target.filename().string(), (byId / name).string(), name, target.string());
        }
    }

    // Adapters udev has given no by-id name (a system without udev), in the kernel's order.
    void AddUnnamedAdapters() {
        for (const auto& name : SortedNames(ttyClass_)) {
            if (!IsUsbSerialName(name) || seen_.count(name) != 0) continue;
            const fs::path node = root_ / "dev" / name;
            std::error_code error;
            if (fs::exists(node, error)) Add(name, node.string(), "");
        }
    }

    std::vector<FoundSerialPort> Take() { return std::move(ports_); }

  private:
    void Add(const std::string& kernelName, const std::string& devicePath,
             const std::string& byIdName, const std::string& node = {}) {
        FoundSerialPort port;
        port.devicePath = devicePath;
        port.node = node.empty() ? devicePath : node;
        port.byIdName = byIdName;
        DescribeFromSysfs(ttyClass_ / kernelName, port);
        seen_.insert(kernelName);
        ports_.push_back(std::move(port));
    }

    fs::path root_;
    fs::path ttyClass_;
    std::set<std::string> seen_;
    std::vector<FoundSerialPort> ports_;
};

}  // namespace

std::vector<FoundSerialPort> FindSerialPorts(const std::string& root) {
    PortSearch search{fs::path(root)};
    search.AddUarts();
    search.AddByIdLinks();
    search.AddUnnamedAdapters();
    std::vector<FoundSerialPort> ports = search.Take();
    NumberSerialPorts(ports);
    return ports;
}

std::string SerialPortsRoot() {
    const char* root = std::getenv("TARVEX_PORT_ROOT");
    return root != nullptr && *root != '\0' ? root : "/";
}

}  // namespace tarvex

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "platform/serial_ports.h"

namespace tarvex {

namespace {

namespace fs = std::filesystem;

// How far above a tty's device sysfs is searched for the USB device it belongs to: an ACM
// port's device is the USB interface, a usb-serial port's is one below it.
constexpr int kUsbDeviceLevels = 4;
constexpr const char* kUnknownUartType = "0";
// A USB string is at most 126 UTF-16 units, some 380 bytes in UTF-8; sysfs attributes read
// here are far shorter.
constexpr std::size_t kLongestAttribute = 512;

// The first bytes of an open file up to its first line end, at most kLongestAttribute.
std::string ReadFirstLine(int fd) {
    std::string text;
    char buffer[kLongestAttribute];
    while (text.size() < kLongestAttribute && text.find('\n') == std::string::npos) {
        const ssize_t got = ::read(fd, buffer, kLongestAttribute - text.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text.substr(0, text.find('\n'));
}

// The first line of a sysfs attribute. Attributes are regular files: anything else found under
// an attribute's name (a FIFO that would wait for a writer, a link to /dev/zero that never
// ends) is not read, and what is read is bounded.
std::string FirstLine(const fs::path& file) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) return "";
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return "";
    struct stat info {};
    // Checked again on what was opened: the name may have been replaced in between.
    std::string line = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? ReadFirstLine(fd) : "";
    ::close(fd);
    line.erase(line.find_last_not_of(" \t\r\n") + 1);
    return line;
}

bool IsCharacterDevice(const fs::path& node) {
    std::error_code error;
    return fs::is_character_file(node, error);
}

// The device a /dev/serial/by-id link names. udev makes each one a relative link to the node
// beside the others (../../ttyUSB0); the node itself is taken, not what it may link to, so
// that the kernel's name is known. A name that is no link is nothing udev made.
fs::path ByIdTarget(const fs::path& link) {
    std::error_code error;
    const fs::path target = fs::read_symlink(link, error);
    if (error) return {};
    return target.is_absolute() ? target : (link.parent_path() / target).lexically_normal();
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
        for (const auto& name : uarts) {
            const fs::path node = root_ / "dev" / name;
            if (IsCharacterDevice(node)) Add(name, node.string(), "");
        }
    }

    // The by-id names stay the same across replugging and reboots, so they give the order and
    // they are what is opened. A link whose device is gone, or that names a folder or a file,
    // is no port: only a character device is.
    void AddByIdLinks() {
        const fs::path byId = root_ / "dev/serial/by-id";
        for (const auto& name : SortedNames(byId)) {
            const fs::path target = ByIdTarget(byId / name);
            if (target.empty() || !IsCharacterDevice(target)) continue;
            Add(target.filename().string(), (byId / name).string(), name, target.string());
        }
    }

    // Adapters udev has given no by-id name (a system without udev), in the kernel's order.
    void AddUnnamedAdapters() {
        for (const auto& name : SortedNames(ttyClass_)) {
            if (!IsUsbSerialName(name) || seen_.count(name) != 0) continue;
            const fs::path node = root_ / "dev" / name;
            if (IsCharacterDevice(node)) Add(name, node.string(), "");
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

std::string DeviceAbsence(const std::string& device) {
    struct stat info {};
    if (::stat(device.c_str(), &info) == 0) return "";
    if (errno == ENOENT || errno == ENOTDIR) return "missing: no such device";
    return std::string("cannot be looked at: ") + std::strerror(errno);
}

std::string SerialPortsRoot() {
    const char* root = std::getenv("TARVEX_PORT_ROOT");
    return root != nullptr && *root != '\0' ? root : "/";
}

}  // namespace tarvex

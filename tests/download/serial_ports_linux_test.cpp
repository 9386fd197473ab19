/*
 * Builds a small copy of a Linux machine's device folders in a temporary directory and runs port
 * discovery on it, so the ports found do not depend on the machine that runs the tests. A test
 * fills a MachineTree and passes its root to FindSerialPorts; the ports found go on to
 * PortListLines or BindPort. ListedBelow takes the root out of the lines again, so that they can
 * be compared with fixed text. Folders, files and links are real ones, and how they are nested is
 * what discovery is tested on.
 */
#include "download/port_binding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/serial_ports.h"
#include "support/environment.h"

namespace tarvex::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFtdiById = "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0";
constexpr const char* kArduinoById = "usb-Arduino__www.arduino.cc__0043_75830-if00";
constexpr const char* kProlificById =
    "usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0";

// A machine's /sys and /dev below a folder of its own, laid out as the kernel and udev do.
class MachineTree {
  public:
    // The process id keeps test programs that run at the same time apart. Within one process the
    // folder has the same name each time, so only one MachineTree may exist at once: a second
    // would delete the first one's files.
    MachineTree()
        : root_(fs::temp_directory_path() / ("tarvex-ports-" + std::to_string(::getpid()))) {
        fs::remove_all(root_);
        fs::create_directories(root_ / "dev");
    }
    ~MachineTree() { fs::remove_all(root_); }

    std::string Root() const { return root_.string(); }

    // The type decides whether the UART counts: the expected lists leave out ports of type "0" and
    // hold those of type "4".
    void AddUart(const std::string& name, const char* type) {
        const fs::path device = root_ / "sys/devices/platform/serial8250" / name;
        Write(device / "tty" / name / "type", type);
        Link(root_ / "sys/bus/platform/drivers/serial8250", device / "driver");
        Link(device / "tty" / name, root_ / "sys/class/tty" / name);
        // This goes through the link made just before, so "device" lands inside the tty's real
        // folder and reads ../.. from there. Made first, it would create a plain folder at that
        // place in sys/class/tty, and the link to the tty could then not be created.
        Link(device, root_ / "sys/class/tty" / name / "device");
        AddDeviceNode(name);
    }

    // A UART as newer kernels show it: its tty below the serial core's port and controller
    // devices, each with its own driver, and the driver that found the UART above them.
    void AddUartBelowSerialCore(const std::string& name, const char* type) {
        // The path is fixed, so a tree can hold one such UART; a second call would throw on the
        // existing driver link.
        const fs::path uart = root_ / "sys/devices/pnp0/00:00";
        const fs::path port = uart / "00:00:0" / "00:00:0.0";
        Write(port / "tty" / name / "type", type);
        Link(root_ / "sys/bus/pnp/drivers/serial", uart / "driver");
        // The expected line names the driver serial, so discovery has to climb past this driver
        // and the port's own to the one above them.
        Link(root_ / "sys/bus/serial-base/drivers/ctrl", uart / "00:00:0" / "driver");
        Link(root_ / "sys/bus/serial-base/drivers/port", port / "driver");
        Link(port / "tty" / name, root_ / "sys/class/tty" / name);
        Link(port, root_ / "sys/class/tty" / name / "device");
        AddDeviceNode(name);
    }

    // A USB adapter: the USB device with its identity, an interface, and the tty below it
    // (usb-serial drivers put a port device between the interface and the tty).
    void AddAdapter(const std::string& name, const std::string& byId, const char* driver,
                    const char* vendor, const char* product, const char* productName) {
        const fs::path usb = root_ / "sys/devices/pci0000:00/usb1" / ("1-" + name);
        Write(usb / "idVendor", vendor);
        Write(usb / "idProduct", product);
        Write(usb / "product", productName);
        fs::path port = usb / "1-1:1.0";
        // With ftdi_sio the tty is 1-1:1.0/ttyUSB0/tty/ttyUSB0, with cdc_acm it is
        // 1-1:1.0/tty/ttyACM0, so the identity files lie one level further up in the first case.
        if (std::string(driver) != "cdc_acm") port /= name;
        Link(root_ / "sys/bus/usb/drivers" / driver, port / "driver");
        Link(port / "tty" / name, root_ / "sys/class/tty" / name);
        Link(port, root_ / "sys/class/tty" / name / "device");
        AddDeviceNode(name);
        fs::create_directories(root_ / "dev/serial/by-id");
        fs::create_directory_symlink("../../" + name, root_ / "dev/serial/by-id" / byId);
    }

    // The by-id link stays behind and then points to nothing.
    void RemoveDevice(const std::string& name) { fs::remove(root_ / "dev" / name); }

    // A test cannot make a device node of its own; a link to one stands for it.
    void AddDeviceNode(const std::string& name) {
        fs::create_symlink("/dev/null", root_ / "dev" / name);
    }

    // The old entry goes first because a device node here is a link to /dev/null: writing would
    // follow the link and leave the node a device. Missing parent folders are made, so
    // "dev/ttyUSB1/x" also serves to make a folder.
    void WriteFile(const std::string& below, const std::string& text) {
        std::error_code none;
        fs::remove(root_ / below, none);
        Write(root_ / below, text);
    }
    // mkfifo fails on a name that exists and makes no parent folders, so the entry is removed
    // first and its folder must be there already. A failed ASSERT leaves this method only; the
    // calling test goes on.
    void MakeFifo(const std::string& below) {
        fs::remove(root_ / below);
        ASSERT_EQ(::mkfifo((root_ / below).c_str(), 0600), 0);
    }
    // The target is stored as given, so a relative one counts from the link's own folder:
    // ../../ttyUSB1 in dev/serial/by-id is dev/ttyUSB1.
    void MakeLink(const std::string& target, const std::string& below) {
        fs::remove(root_ / below);
        fs::create_directories((root_ / below).parent_path());
        fs::create_symlink(target, root_ / below);
    }

    std::string Path(const std::string& below) const { return (root_ / below).string(); }

  private:
    static void Write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text << (text.empty() ? "" : "\n");
    }
    // fs::relative resolves existing links before it compares the paths, which keeps the stored
    // link right even where its parent folder is reached through a link in sys/class/tty.
    static void Link(const fs::path& target, const fs::path& link) {
        fs::create_directories(target);
        fs::create_directories(link.parent_path());
        fs::create_directory_symlink(fs::relative(target, link.parent_path()), link);
    }

    fs::path root_;
};

// Lines as a user would read them on a machine whose root is "/".
std::vector<std::string> ListedBelow(const MachineTree& tree) {
    std::vector<std::string> lines = PortListLines(FindSerialPorts(tree.Root()));
    for (auto& line : lines) {
        // Each pass shortens the line, so the loop ends. An empty root would be found again
        // forever, but a MachineTree's root is never empty.
        for (std::size_t at; (at = line.find(tree.Root())) != std::string::npos;) {
            line.erase(at, tree.Root().size());
        }
    }
    return lines;
}

TEST(PortDiscovery, NumbersTheMachinesPortsAndListsThem) {
    struct Case {
        const char* name;
        std::function<void(MachineTree&)> build;
        std::vector<std::string> lines;
        std::string com1;  // below the root; "/dev/ttyS0" when nothing was found
        std::string com2;  // "" for a number that stands for nothing
    };
    auto ftdi = [](MachineTree& t) {
        t.AddAdapter("ttyUSB0", kFtdiById, "ftdi_sio", "0403", "6001", "FT232R USB UART");
    };
    const Case cases[] = {
        {"no UART and one FTDI adapter",
         [&](MachineTree& t) {
             for (const char* uart : {"ttyS0", "ttyS1", "ttyS2", "ttyS3"}) t.AddUart(uart, "0");
             ftdi(t);
         },
         {std::string("COM1  /dev/ttyUSB0  by-id ") + kFtdiById +
          "  driver ftdi_sio  usb 0403:6001  FT232R USB UART"},
         std::string("/dev/serial/by-id/") + kFtdiById,
         ""},
        {"a UART and two adapters in the order of their by-id names",
         [](MachineTree& t) {
             // UARTs are numbered before adapters. This one is left out for its type, ttyS0
             // becomes COM1, and the Arduino gets COM2 although it is added after the Prolific
             // adapter, because its by-id name sorts first.
             t.AddUart("ttyS1", "0");
             t.AddUartBelowSerialCore("ttyS0", "4");
             t.AddAdapter("ttyUSB0", kProlificById, "pl2303", "067b", "2303",
                          "USB-Serial Controller");
             t.AddAdapter("ttyACM0", kArduinoById, "cdc_acm", "2341", "0043", "Arduino Uno");
         },
         {"COM1  /dev/ttyS0  driver serial",
          std::string("COM2  /dev/ttyACM0  by-id ") + kArduinoById +
              "  driver cdc_acm  usb 2341:0043  Arduino Uno",
          std::string("COM3  /dev/ttyUSB0  by-id ") + kProlificById +
              "  driver pl2303  usb 067b:2303  USB-Serial Controller"},
         "/dev/ttyS0",
         std::string("/dev/serial/by-id/") + kArduinoById},
        {"nothing at all",
         [](MachineTree&) {},
         {"no serial port found: COM1 to COM4 stand for /dev/ttyS0 to /dev/ttyS3"},
         "",
         "/dev/ttyS1"},
        {"a by-id link to a device that is gone",
         [&](MachineTree& t) {
             ftdi(t);
             t.RemoveDevice("ttyUSB0");
         },
         {"no serial port found: COM1 to COM4 stand for /dev/ttyS0 to /dev/ttyS3"},
         "",
         "/dev/ttyS1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MachineTree tree;
        c.build(tree);
        EXPECT_EQ(ListedBelow(tree), c.lines);
        const std::vector<FoundSerialPort> found = FindSerialPorts(tree.Root());
        // Found devices lie below the root; the fallback is the machine's own.
        const auto expected = [&](const std::string& path) {
            // substr(1) drops the leading slash, since joining a folder with an absolute path
            // yields the absolute path alone and would lose the root.
            return found.empty() || path.empty() ? path : tree.Path(path.substr(1));
        };
        EXPECT_EQ(BindPort(1, found).devicePath, c.com1.empty() ? "/dev/ttyS0" : expected(c.com1));
        // The first case finds one port, so COM2 has an empty path: the fallback to /dev/ttyS1
        // applies only when no port at all is found.
        EXPECT_EQ(BindPort(2, found).devicePath, expected(c.com2));
    }
}

TEST(PortDiscovery, TheEnvironmentStillWinsAndTakesTheNumberFromTheFoundPort) {
    MachineTree tree;
    tree.AddAdapter("ttyUSB0", kFtdiById, "ftdi_sio", "0403", "6001", "FT232R USB UART");
    SetEnvironment("TARVEX_COM1", "/dev/null");
    SetEnvironment("TARVEX_COM2", tree.Path("dev/ttyUSB9").c_str());
    const std::vector<FoundSerialPort> found = FindSerialPorts(tree.Root());
    const PortBinding binding = BindPort(1, found);
    const std::vector<std::string> lines = ListedBelow(tree);
    // The variables belong to the whole process. They are removed before the first check because
    // the ASSERT below can end the test early and would leave them set for later tests.
    UnsetEnvironment("TARVEX_COM1");
    UnsetEnvironment("TARVEX_COM2");
    EXPECT_EQ(binding.devicePath, "/dev/null");
    EXPECT_EQ(binding.origin, DeviceOrigin::Environment);
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[0], "COM1  /dev/null  (TARVEX_COM1)");
    EXPECT_EQ(lines[1], "COM2  /dev/ttyUSB9  (TARVEX_COM2)  missing: no such device");
    // Without the variable this adapter would be COM1. It does not move on to the free COM3 but
    // loses its number.
    EXPECT_EQ(lines[2].substr(0, 20), "none  /dev/ttyUSB0  ");
}

// What a device or a udev rule calls itself reaches neither the terminal nor a screen row as a
// control sequence, and no name splits a listed line.
TEST(PortDiscovery, DeviceTextsAreShownWithTheirControlCharactersEscaped) {
    MachineTree tree;
    // A newline is allowed in a file name, so this link can really be made. The product file also
    // ends with a newline of its own, which must not appear in the listed line or the label.
    tree.AddAdapter("ttyUSB0", "usb-Evil\nCOM4  ttyS0", "ftdi_sio", "0403", "6001",
                    "Evil\x1b]0;owned\x07\x1b[2J");
    const std::vector<FoundSerialPort> found = FindSerialPorts(tree.Root());
    EXPECT_EQ(ListedBelow(tree),
              (std::vector<std::string>{"COM1  /dev/ttyUSB0  by-id usb-Evil\\x0aCOM4  ttyS0"
                                        "  driver ftdi_sio  usb 0403:6001"
                                        "  Evil\\x1b]0;owned\\x07\\x1b[2J"}));
    const PortBinding binding = BindPort(1, found);
    EXPECT_EQ(binding.label, "Evil\\x1b]0;owned\\x07\\x1b[2J");
    EXPECT_NE(DeviceRowText(1, binding).find("usb-Evil\\x0aCOM4"), std::string::npos);
    // What is opened is the link's own name.
    EXPECT_EQ(binding.devicePath, tree.Path("dev/serial/by-id/usb-Evil\nCOM4  ttyS0"));
}

// Whatever lies where sysfs attributes or device nodes belong, discovery ends at once, reads a
// short line of a regular file only, and lists character devices only.
TEST(PortDiscovery, OddFilesAreNotReadAndOnlyDevicesAreListed) {
    const std::string ftdiLine =
        std::string("COM1  /dev/ttyUSB0  by-id ") + kFtdiById + "  driver ftdi_sio  usb 0403:6001";
    const std::string product = "sys/devices/pci0000:00/usb1/1-ttyUSB0/product";
    auto ftdi = [](MachineTree& t) {
        t.AddAdapter("ttyUSB0", kFtdiById, "ftdi_sio", "0403", "6001", "FT232R USB UART");
    };
    struct Case {
        const char* name;
        std::function<void(MachineTree&)> build;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a product that is a link to /dev/zero",
         [&](MachineTree& t) {
             ftdi(t);
             // /dev/zero delivers neither a line end nor an end of file, so reading on to either
             // would never return. The adapter is still listed, just without its product name.
             t.MakeLink("/dev/zero", product);
         },
         {ftdiLine}},
        {"by-id links to a folder, to a file, and a folder among them",
         [&](MachineTree& t) {
             ftdi(t);
             // A folder and an empty file stand where device nodes belong, each with a by-id link
             // to it, and the last entry is a folder inside by-id itself. None is listed, and none
             // keeps the real adapter from being found.
             t.WriteFile("dev/ttyUSB1/x", "");
             t.WriteFile("dev/ttyUSB2", "");
             t.MakeLink("../../ttyUSB1", "dev/serial/by-id/usb-folder");
             t.MakeLink("../../ttyUSB2", "dev/serial/by-id/usb-file");
             t.WriteFile("dev/serial/by-id/usb-inner/x", "");
         },
         {ftdiLine + "  FT232R USB UART"}},
        {"a UART whose node is a file",
         [](MachineTree& t) {
             // Type "4" alone would get this UART listed; the regular file that replaces its node
             // keeps it out.
             t.AddUart("ttyS0", "4");
             t.WriteFile("dev/ttyS0", "");
         },
         {"no serial port found: COM1 to COM4 stand for /dev/ttyS0 to /dev/ttyS3"}},
        {"a product that is a FIFO no one writes to",
         [&](MachineTree& t) {
             ftdi(t);
             // Opening a FIFO to read waits for a writer unless O_NONBLOCK is given, so a plain
             // open would hang the test here.
             t.MakeFifo(product);
         },
         {ftdiLine}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MachineTree tree;
        c.build(tree);
        EXPECT_EQ(ListedBelow(tree), c.lines);
    }
}

}  // namespace
}  // namespace tarvex::testing

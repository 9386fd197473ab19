/*
 * Checks how found serial ports get their COM numbers and what the user then reads about them.
 * NumberSerialPorts writes comNumber into the vector it is given, BindPort turns a number and that
 * vector into a binding, and PortTroubleText and DeviceRowText make one row of text from the
 * result. Numbering has to come before binding, and the same numbered vector also supplies the
 * ports listed in the text.
 */
#include "download/port_binding.h"

#include <gtest/gtest.h>

#include "platform/serial_ports.h"
#include "platform/system.h"

namespace tarvex::testing {
namespace {

// Node and device path are the same here. An ownNumber of 0 stands for a port without a number of
// its own, as on Linux.
FoundSerialPort Port(const char* node, int ownNumber = 0, const char* product = "") {
    FoundSerialPort port;
    port.node = node;
    port.devicePath = node;
    port.ownComNumber = ownNumber;
    port.product = product;
    return port;
}

// Takes the vector by value because NumberSerialPorts changes it in place. The numbers come back
// in the order of the ports passed in.
std::vector<int> Numbers(std::vector<FoundSerialPort> ports) {
    NumberSerialPorts(ports);
    std::vector<int> numbers;
    for (const auto& port : ports) numbers.push_back(port.comNumber);
    return numbers;
}

TEST(PortNumbering, OwnNumbersStayAndTheFreeOnesTakeTheOtherPortsInOrder) {
    // Windows: a menu number whose own port exists is that port; COM7 and COM9 fill the gaps.
    EXPECT_EQ(Numbers({Port("COM1", 1), Port("COM3", 3), Port("COM7", 7), Port("COM9", 9)}),
              (std::vector<int>{1, 3, 2, 4}));
    // More ports than numbers: the ones left over take none.
    EXPECT_EQ(Numbers({Port("COM5", 5), Port("COM6", 6), Port("COM7", 7), Port("COM8", 8),
                       Port("COM9", 9)}),
              (std::vector<int>{1, 2, 3, 4, 0}));
    // Linux: no port has a number of its own, so the order found is the order numbered.
    EXPECT_EQ(Numbers({Port("/dev/ttyS0"), Port("/dev/ttyUSB0"), Port("/dev/ttyACM0")}),
              (std::vector<int>{1, 2, 3}));
}

TEST(PortTrouble, TheStatusRowSaysWhatIsWrongAndNamesTheAdaptersFound) {
    std::vector<FoundSerialPort> found = {
        Port("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0", 0, "FT232R USB UART"),
        Port("/dev/ttyS0")};
    // The adapter becomes COM1 and ttyS0 becomes COM2, so number 3 has no port behind it. Binding
    // 1 against an empty list falls back to the default device.
    NumberSerialPorts(found);
    const PortBinding adapter = BindPort(1, found);
    const PortBinding nothing = BindPort(3, found);
    const PortBinding fallback = BindPort(1, {});
    struct Case {
        int number;
        PortBinding binding;
        OpenTrouble trouble;
        std::string text;
    };
    const Case cases[] = {
        {3, nothing, OpenTrouble::NoDevice,
         "COM3: no such port; found COM1 (FT232R USB UART), COM2 (ttyS0)"},
        {1, adapter, OpenTrouble::NoDevice, "COM1 (FT232R USB UART) is gone; plug it in again"},
        {1, fallback, OpenTrouble::NoDevice,
         "COM1 (" + DefaultSerialDevice(1) + "): no port behind it, and no USB adapter found"},
        {1, adapter, OpenTrouble::Denied,
         "COM1: permission denied; join the dialout group, then log in again"},
        {1, fallback, OpenTrouble::Denied,
         "COM1 (" + DefaultSerialDevice(1) +
             "): permission denied; join the dialout group, then log in again"},
        {1, fallback, OpenTrouble::Other, "/dev/ttyS0: in use by another program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = PortTroubleText(c.number, c.binding, c.trouble,
                                                 "/dev/ttyS0: in use by another program", found);
        EXPECT_EQ(text, c.text);
        // The row holds 80 characters. In the denied text for the fallback, the fixed words take
        // 69, which leaves 11 for the default device's path.
        EXPECT_LE(text.size(), 80U);
    }
}

TEST(PortTrouble, ALongDeviceKeepsItsEndOnTheDeviceRow) {
    const std::string device =
        "/dev/serial/by-id/usb-Silicon_Labs_CP2102N_USB_to_UART_Bridge_Controller_"
        "5c2d7a1f3e9bec11a1b2c3d4e5f6a7b8-if00-port0";
    const std::string row = DeviceRowText(2, {device, DeviceOrigin::Found, "CP2102N"});
    // "COM2 = " takes 7 characters and the dots 3, so the last 70 of the path's 116 characters
    // fit.
    EXPECT_EQ(row.size(), 80U);
    EXPECT_EQ(row.substr(0, 10), "COM2 = ...");
    EXPECT_EQ(row.substr(row.size() - 15), "a7b8-if00-port0");
}

}  // namespace
}  // namespace tarvex::testing

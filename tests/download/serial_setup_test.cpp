/*
 * Sets the fixture's port with UsePort and checks what follows from it: the option string, the
 * port number, and the device and speed used when the port is opened. One test walks a table of
 * ports; the other puts a device path in the environment and reads back what the fixture's serial
 * object recorded.
 */
#include "download/serial_setup.h"
#include "download/port_binding.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "download_fixture.h"
#include "platform/system.h"
#include "support/environment.h"

namespace tarvex::testing {
namespace {

using SerialSetup = DownloadTest;

TEST_F(SerialSetup, DeviceStringAndPortNumberFollowTheSettings) {
    struct Case {
        const char* port;
        const char* baud;
        const char* options;
        int number;
    };
    const Case cases[] = {{"COM1:", "19200", "19200,N,8,1,CS0,DS0,CD0,IR4", 1},
                          {"COM2:", "9600", "9600,N,8,1,CS0,DS0,CD0,IR3", 2},
                          {"COM3:", "9600", "9600,N,8,1,CS0,DS0,CD0", 3},
                          {"COM4:", "19200", "19200,N,8,1,CS0,DS0,CD0", 4},
                          {"COM5:", "9600", "9600,N,8,1,CS0,DS0,CD0", 0}};
    for (const auto& c : cases) {
        download.UsePort(c.port, c.baud);
        EXPECT_EQ(BuildSerialOptions(download.port()), c.options) << c.port;
        EXPECT_EQ(download.port().portNumber(), c.number) << c.port;
    }
}

TEST_F(SerialSetup, OpensTheOverriddenDeviceAtTheChosenSpeed) {
    SetEnvironment("TARVEX_COM2", "/tmp/monitor-pty");
    download.UsePort("COM2:", "9600");
    OpenSerialPort(download);
    // Removed before the first ASSERT, which would leave the test on failure and let the override
    // reach later tests in this process.
    UnsetEnvironment("TARVEX_COM2");
    ASSERT_EQ(serial.openedPaths.size(), 1U);
    EXPECT_EQ(serial.openedPaths[0], "/tmp/monitor-pty");
    EXPECT_EQ(serial.openedBauds[0], 9600);
    EXPECT_EQ(BindPort(2, {}).devicePath, DefaultSerialDevice(2));
    EXPECT_TRUE(serial.IsOpen());  // what arrives is taken whenever the port is open
    EXPECT_TRUE(download.ticking());
}

}  // namespace
}  // namespace tarvex::testing

// The port's lock as an ordinary user meets it: root passes TIOCEXCL, so these checks run with
// the user id dropped when the tests run as root.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/failure_codes.h"
#include "platform/linux/serial_termios.h"

namespace tarvex {
namespace {

constexpr uid_t kNobody = 65534;

enum ChildOutcome : int {
    kAllOpened = 0,
    kCannotDropUser = 10,
    kFirstOpenFailed,
    kSecondOpenFailed,
    kOtherProgramRefused,
    kLockLostToSecondOpener,
};

bool DropToOrdinaryUser(const std::string& slavePath) {
    if (::geteuid() != 0) return true;
    return ::chown(slavePath.c_str(), kNobody, kNobody) == 0 && ::setgid(kNobody) == 0 &&
           ::setuid(kNobody) == 0 && ::geteuid() == kNobody;
}

bool OtherProgramCanOpen(const std::string& slavePath) {
    int fd = ::open(slavePath.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// Runs in a child process, which may give up root for good.
int OpenCloseOpenAsOrdinaryUser(const std::string& slavePath) {
    if (!DropToOrdinaryUser(slavePath)) return kCannotDropUser;
    TermiosSerialPort port;
    if (port.Open(slavePath, 19200) != failure::kNone) return kFirstOpenFailed;
    port.Close();
    if (!OtherProgramCanOpen(slavePath)) return kOtherProgramRefused;
    if (port.Open(slavePath, 19200) != failure::kNone) return kSecondOpenFailed;
    // A failed open of a locked port must not leave the holder's lock behind it either.
    TermiosSerialPort other;
    if (other.Open(slavePath, 19200) == failure::kNone) return kLockLostToSecondOpener;
    if (OtherProgramCanOpen(slavePath)) return kLockLostToSecondOpener;
    port.Close();
    if (port.Open(slavePath, 19200) != failure::kNone) return kSecondOpenFailed;
    port.Close();
    if (!OtherProgramCanOpen(slavePath)) return kOtherProgramRefused;
    return kAllOpened;
}

// The other end of a pseudo-terminal stays open, as a cable's does: the tty lives on after the
// port is closed, and so would a lock that was not released.
TEST(SerialPortLock, IsReleasedOnCloseForAnOrdinaryUser) {
    int master = -1;
    int slave = -1;
    char name[128];
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    ::close(slave);
    const std::string slavePath = name;
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(OpenCloseOpenAsOrdinaryUser(slavePath));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(master);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kCannotDropUser) GTEST_SKIP() << "no user id 65534 to run as";
    EXPECT_EQ(WEXITSTATUS(status), kAllOpened)
        << "10 cannot drop user, 11 first open failed, 12 reopening refused, 13 another program "
           "refused after close, 14 the holder lost its lock to a refused opener";
}

TEST(SerialOpenFailureText, FitsAStatusRowWithDeviceAndReasonFirst) {
    const std::string byId =
        "/dev/serial/by-id/usb-Example_Corporation_USB_Serial_Adapter_A1B2C3D4-if00-port0";
    struct Case {
        std::string device;
        int errnoValue;
        std::string text;
    };
    const Case cases[] = {
        {"/dev/ttyUSB0", EACCES,
         "/dev/ttyUSB0: permission denied (join the dialout group, then log in again)"},
        {"/dev/serial/by-id/usb-FTDI_A1-if00-port0", EACCES,
         "/dev/serial/by-id/usb-FTDI_A1-if00-port0: permission denied"},
        {byId, EACCES,
         "...Example_Corporation_USB_Serial_Adapter_A1B2C3D4-if00-port0: permission denied"},
        {byId, EBUSY,
         "...Corporation_USB_Serial_Adapter_A1B2C3D4-if00-port0: in use by another program"},
        {"/dev/ttyS0", ENOENT, "/dev/ttyS0: no such device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        const std::string text = SerialOpenFailureText(c.device, c.errnoValue);
        EXPECT_EQ(text, c.text);
        EXPECT_LE(text.size(), 80U);
    }
    for (int e : {EACCES, EBUSY, ENOENT, ENOTTY, EINVAL, ENOMEM}) {
        EXPECT_LE(SerialOpenFailureText(byId + byId, e).size(), 80U) << e;
    }
}

}  // namespace
}  // namespace tarvex

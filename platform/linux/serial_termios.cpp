#include "platform/linux/serial_termios.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/failure_codes.h"

namespace tarvex {

namespace {

// The width of the status row these texts are shown on.
constexpr std::size_t kTextWidth = 80;
constexpr std::string_view kElided = "...";
constexpr std::string_view kDialoutHint = " (join the dialout group, then log in again)";

bool IsDeviceGone(int errnoValue) {
    return errnoValue == EIO || errnoValue == ENXIO || errnoValue == ENODEV;
}

std::string_view ReasonFor(int errnoValue) {
    switch (errnoValue) {
        case EACCES:
        case EPERM:
            return "permission denied";
        case ENOENT:
        case ENXIO:
        case ENODEV:
        case EIO:  // a /dev/ttyS node with no port behind it
            return "no such device";
        case EBUSY:
        case EWOULDBLOCK:
            return "in use by another program";
        case ENOTTY:
            return "not a serial device";
        default:
            return std::strerror(errnoValue);
    }
}

// The device and the reason come first; the hint follows only where the row has room for it.
// A device path too long for the row keeps its end, where the names under /dev/serial/by-id
// tell one adapter from another.
std::string FittedText(std::string_view device, std::string_view reason, std::string_view hint) {
    const std::size_t room = kTextWidth - std::min(kTextWidth, reason.size() + 2);
    if (device.size() > room) {
        const std::size_t kept = room > kElided.size() ? room - kElided.size() : 0;
        return std::string(kElided) + std::string(device.substr(device.size() - kept)) + ": " +
               std::string(reason);
    }
    std::string text = std::string(device) + ": " + std::string(reason);
    if (text.size() + hint.size() <= kTextWidth) text += hint;
    return text;
}

}  // namespace

OpenTrouble OpenTroubleFor(int errnoValue) {
    if (errnoValue == EACCES || errnoValue == EPERM) return OpenTrouble::Denied;
    if (errnoValue == ENOENT || IsDeviceGone(errnoValue)) return OpenTrouble::NoDevice;
    return OpenTrouble::Other;
}

std::string SerialOpenFailureText(const std::string& devicePath, int errnoValue) {
    const bool denied = errnoValue == EACCES || errnoValue == EPERM;
    return FittedText(devicePath, ReasonFor(errnoValue), denied ? kDialoutHint : "");
}

TermiosSerialPort::~TermiosSerialPort() {
    Close();
}

void TermiosSerialPort::Close() {
    if (fd_ < 0) return;
    // The exclusive mode belongs to the tty, not to the descriptor: on a device whose other end
    // stays open (a pseudo-terminal, a port the driver keeps) it would outlive the close and
    // lock every ordinary user out, this program's next download included.
    if (exclusive_) (void)::ioctl(fd_, TIOCNXCL);
    exclusive_ = false;
    ::close(fd_);  // the flock goes with the descriptor
    fd_ = -1;
}

Failure TermiosSerialPort::FailOpen(const std::string& devicePath, int errnoValue) {
    openFailureText_ = SerialOpenFailureText(devicePath, errnoValue);
    openTrouble_ = OpenTroubleFor(errnoValue);
    Close();
    return failure::kSerialFault;
}

Failure TermiosSerialPort::Open(const std::string& devicePath, int baud) {
    Close();
    openFailureText_.clear();
    openTrouble_ = OpenTrouble::None;
    fd_ = ::open(devicePath.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return FailOpen(devicePath, errno);
    // flock keeps other programs that lock out; TIOCEXCL also stops those that do not lock.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) return FailOpen(devicePath, errno);
    if (::ioctl(fd_, TIOCEXCL) != 0) return FailOpen(devicePath, errno);
    // Only a lock this port took is released on close, never the one of a program before it.
    exclusive_ = true;
    if (Failure code = ConfigureLine(devicePath, baud); code != failure::kNone) return code;
    // Pseudo-terminals have no modem lines: the failure there is expected and harmless.
    int lines = TIOCM_DTR | TIOCM_RTS;
    (void)::ioctl(fd_, TIOCMBIS, &lines);
    ::tcflush(fd_, TCIFLUSH);
    serial_icounter_struct counts{};
    countsOverruns_ = ::ioctl(fd_, TIOCGICOUNT, &counts) == 0;
    overruns_ = static_cast<std::uint64_t>(counts.overrun) + counts.buf_overrun;
    return failure::kNone;
}

Failure TermiosSerialPort::ConfigureLine(const std::string& devicePath, int baud) {
    termios settings{};
    if (::tcgetattr(fd_, &settings) != 0) return FailOpen(devicePath, errno);
    ::cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD | CS8;
    settings.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | PARENB | CSTOPB);
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    speed_t speed = baud == 9600 ? B9600 : B19200;
    ::cfsetispeed(&settings, speed);
    ::cfsetospeed(&settings, speed);
    if (::tcsetattr(fd_, TCSANOW, &settings) != 0) return FailOpen(devicePath, errno);
    return failure::kNone;
}

bool TermiosSerialPort::HasHungUp() const {
    pollfd pfd{fd_, POLLIN, 0};
    return ::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool TermiosSerialPort::OverrunSinceLastCheck() {
    if (!countsOverruns_) return false;
    serial_icounter_struct counts{};
    if (::ioctl(fd_, TIOCGICOUNT, &counts) != 0) return false;
    std::uint64_t now = static_cast<std::uint64_t>(counts.overrun) + counts.buf_overrun;
    bool overran = now > overruns_;
    overruns_ = now;
    return overran;
}

Failure TermiosSerialPort::BytesWaiting(std::size_t& count) {
    count = 0;
    if (fd_ < 0) return failure::kDeviceIo;
    int waiting = 0;
    if (::ioctl(fd_, FIONREAD, &waiting) != 0) {
        return IsDeviceGone(errno) ? failure::kDeviceIo : failure::kSerialFault;
    }
    // Nothing waiting on a line that has hung up is a lost device, not a quiet one.
    if (waiting == 0 && HasHungUp()) return failure::kDeviceIo;
    if (OverrunSinceLastCheck()) return failure::kSerialOverflow;
    count = std::min(static_cast<std::size_t>(waiting), kReceiveQueueSize);
    return failure::kNone;
}

Failure TermiosSerialPort::Read(std::uint8_t* buffer, std::size_t count, std::size_t& got) {
    got = 0;
    if (fd_ < 0) return failure::kDeviceIo;
    if (count == 0) return failure::kNone;
    ssize_t n = ::read(fd_, buffer, count);
    if (n > 0) {
        got = static_cast<std::size_t>(n);
        return failure::kNone;
    }
    if (n == 0) return HasHungUp() ? failure::kDeviceIo : failure::kNone;
    if (errno == EAGAIN || errno == EINTR) return failure::kNone;
    return IsDeviceGone(errno) ? failure::kDeviceIo : failure::kSerialFault;
}

}  // namespace tarvex

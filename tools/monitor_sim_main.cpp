// tarvex-monitor-sim: plays an engine monitor sending a data file down the serial cable.
//
// It writes the file to a serial device, or to the master side of a pseudo-terminal that it
// makes itself, paced like a real line at the chosen baud rate (8N1: ten bits a byte), with an
// optional pause, a disconnect and a reconnect in the middle.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/command_line.h"

namespace {

enum LongOnly {
    kPauseAt = 256,
    kPauseSeconds,
    kDisconnectAt,
    kReconnectAfter,
    kBurst,
    kStart,
    kLinger
};

struct Options {
    std::string file;
    std::string device;
    std::string ptyLink;
    long baud = 19200;
    long pauseAt = -1;
    double pauseSeconds = 0;
    long disconnectAt = -1;
    double reconnectAfter = -1;
    bool burst = false;
    double startDelay = 1.0;
    double linger = 8.0;
};

// Pacing runs in slices of this length; 10 ms keeps a 19200-baud line smooth.
constexpr long kSliceNs = 10'000'000;
// Where the slaves of pseudo-terminals live; a link into it is one this program may replace.
constexpr const char* kPtySlavePrefix = "/dev/pts/";
// A pseudo-terminal drops what its reader has not taken when its master closes.
constexpr double kSettleSeconds = 0.3;

constexpr const char* kUsage =
    "Usage: tarvex-monitor-sim [OPTIONS] FILE\n"
    "Sends FILE (- for standard input) the way an engine monitor sends a download: paced at\n"
    "the baud rate.\n"
    "\n"
    "  -d, --device PATH          write to this serial device (or pseudo-terminal)\n"
    "  -p, --create-pty LINK      make a pseudo-terminal pair, publish its slave as the\n"
    "                             symlink LINK, wait until it is opened, then send; LINK\n"
    "                             must be free or a link to a pseudo-terminal, and is\n"
    "                             removed at the end if it still points at this one\n"
    "  -b, --baud RATE            9600 or 19200 (default 19200): bytes a second = RATE / 10\n"
    "      --pause-at BYTES       stop sending after BYTES bytes for --pause-seconds\n"
    "      --pause-seconds S      length of that pause\n"
    "      --disconnect-at BYTES  close the device after BYTES bytes\n"
    "      --reconnect-after S    and open it again S seconds later and go on\n"
    "      --burst                send as fast as the device takes it, unpaced\n"
    "      --start-delay S        wait S seconds after the receiver opened the pty (default 1)\n"
    "      --linger S             keep the device open S seconds after the last byte (default 8)\n"
    "  -h, --help                 show this help and exit\n"
    "  -V, --version              show the version and exit\n";

constexpr tarvex::tools::ProgramTexts kTexts{"tarvex-monitor-sim", kUsage};

// Longer waits than this (about eleven days) are no test of a receiver; the bound also keeps
// every wait within what the clock's nanosecond count can hold.
constexpr double kMostSeconds = 1e6;

double Seconds(const char* option, const char* text) {
    const auto seconds = tarvex::tools::NumberOption<double>(kTexts, option, text);
    if (seconds < 0) tarvex::tools::UsageError(kTexts, std::string(option) + " is 0 or more");
    if (seconds > kMostSeconds) {
        tarvex::tools::UsageError(kTexts, std::string(option) + " is at most 1000000 seconds");
    }
    return seconds;
}

long ByteCount(const char* option, const char* text) {
    const auto bytes = tarvex::tools::NumberOption<long>(kTexts, option, text);
    if (bytes < 0) tarvex::tools::UsageError(kTexts, std::string(option) + " is 0 or more");
    return bytes;
}

void TakeOption(Options& options, int c, const char* value) {
    switch (c) {
        case 'd':
            options.device = value;
            break;
        case 'p':
            options.ptyLink = value;
            break;
        case 'b':
            options.baud = tarvex::tools::NumberOption<long>(kTexts, "--baud", value);
            break;
        case kPauseAt:
            options.pauseAt = ByteCount("--pause-at", value);
            break;
        case kPauseSeconds:
            options.pauseSeconds = Seconds("--pause-seconds", value);
            break;
        case kDisconnectAt:
            options.disconnectAt = ByteCount("--disconnect-at", value);
            break;
        case kReconnectAfter:
            options.reconnectAfter = Seconds("--reconnect-after", value);
            break;
        case kBurst:
            options.burst = true;
            break;
        case kStart:
            options.startDelay = Seconds("--start-delay", value);
            break;
        case kLinger:
            options.linger = Seconds("--linger", value);
            break;
    }
}

// A wrong command line ends the program here with one line on standard error (status 2).
Options ParseOptions(int argc, char** argv) {
    static const option kLong[] = {
        {"device", required_argument, nullptr, 'd'},
        {"create-pty", required_argument, nullptr, 'p'},
        {"baud", required_argument, nullptr, 'b'},
        {"pause-at", required_argument, nullptr, kPauseAt},
        {"pause-seconds", required_argument, nullptr, kPauseSeconds},
        {"disconnect-at", required_argument, nullptr, kDisconnectAt},
        {"reconnect-after", required_argument, nullptr, kReconnectAfter},
        {"burst", no_argument, nullptr, kBurst},
        {"start-delay", required_argument, nullptr, kStart},
        {"linger", required_argument, nullptr, kLinger},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    Options options;
    const int first =
        tarvex::tools::ParseOptions(argc, argv, kTexts, "d:p:b:", kLong,
                                    [&](int c, const char* v) { TakeOption(options, c, v); });
    if (first == argc) tarvex::tools::UsageError(kTexts, "no FILE given");
    if (first + 1 != argc) {
        tarvex::tools::UsageError(kTexts, std::string("unexpected argument: ") + argv[first + 1]);
    }
    options.file = argv[first];
    if (options.device.empty() == options.ptyLink.empty()) {
        tarvex::tools::UsageError(kTexts, "give exactly one of --device and --create-pty");
    }
    if (options.baud != 9600 && options.baud != 19200) {
        tarvex::tools::UsageError(kTexts, "--baud is 9600 or 19200");
    }
    return options;
}

long long NowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

void SleepUntilNs(long long deadline) {
    timespec t{static_cast<time_t>(deadline / 1'000'000'000LL),
               static_cast<long>(deadline % 1'000'000'000LL)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

void SleepSeconds(double seconds) {
    if (seconds > 0) SleepUntilNs(NowNs() + static_cast<long long>(seconds * 1e9));
}

// The line as a monitor drives it: raw bytes, 8N1, no flow control, no modem lines.
void MakeRaw(int fd, long baud) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return;  // not a terminal: a plain file or pipe
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL;
    tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    speed_t speed = baud == 9600 ? B9600 : B19200;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    tcsetattr(fd, TCSANOW, &tio);
}

// The --create-pty link as this run published it. It is removed when the pty is closed (at a
// disconnect and at the end) and when a signal ends the run, but only while it still points
// at this run's pty: left behind, it would lead a later program to whatever terminal the
// kernel hands that number to next. A name someone replaced since is theirs and is left alone.
class PublishedLink {
  public:
    PublishedLink() = default;
    ~PublishedLink() { RemoveIfOurs(); }
    PublishedLink(const PublishedLink&) = delete;
    PublishedLink& operator=(const PublishedLink&) = delete;

    // Points name at target in one step, so that a receiver never finds the name missing while
    // an old link is replaced: a fresh temporary link is renamed onto it (symlink() never
    // replaces what is there). False, with errno set, when it cannot be made.
    bool Publish(const std::string& name, const std::string& target) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (ended_) return false;
        const std::string temporary = name + ".tmp-" + std::to_string(::getpid());
        if (::symlink(target.c_str(), temporary.c_str()) != 0) return false;
        if (::rename(temporary.c_str(), name.c_str()) != 0) {
            const int error = errno;
            ::unlink(temporary.c_str());
            errno = error;
            return false;
        }
        name_ = name;
        target_ = target;
        return true;
    }

    void RemoveIfOurs() {
        std::lock_guard<std::mutex> lock(mutex_);
        RemoveHeld();
    }

    // For a signal that ends the run: the link goes, and none is made again before the end.
    void RemoveForGood() {
        std::lock_guard<std::mutex> lock(mutex_);
        RemoveHeld();
        ended_ = true;
    }

  private:
    void RemoveHeld() {
        if (name_.empty()) return;
        std::string now(PATH_MAX, '\0');
        ssize_t n = ::readlink(name_.c_str(), now.data(), now.size());
        if (n > 0 && now.compare(0, static_cast<std::size_t>(n), target_) == 0 &&
            static_cast<std::size_t>(n) == target_.size()) {
            ::unlink(name_.c_str());
        }
        name_.clear();
    }

    std::mutex mutex_;  // the signal thread and the main thread both end the link
    std::string name_;
    std::string target_;
    bool ended_ = false;
};

// The signals whose default action ends the program, and that another program sends (the
// faults a program makes itself, SIGSEGV and the like, cannot wait for a thread). SIGPIPE is
// ignored instead: a write failure is reported as one.
constexpr std::array kEndingSignals{SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1,
                                    SIGUSR2, SIGALRM,   SIGABRT, SIGIO,   SIGPROF,
                                    SIGPWR,  SIGVTALRM, SIGXCPU, SIGXFSZ, SIGSTKFLT};

// The ending signals are taken by a thread of their own (the main thread sleeps and waits on
// the line): it removes the link and ends the program by the same signal.
void EndOnSignalsRemoving(PublishedLink& link) {
    sigset_t stops;
    sigemptyset(&stops);
    for (int signal : kEndingSignals) sigaddset(&stops, signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&stops, signal);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    std::thread([stops, &link] {
        int signal = 0;
        if (sigwait(&stops, &signal) != 0) return;
        link.RemoveForGood();
        std::signal(signal, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        std::raise(signal);
    }).detach();
}

// How a write to the line or a wait on it ended.
enum class LineResult : std::uint8_t { Done, HungUp, Failed };

class Line {
  public:
    Line(const Options& options, PublishedLink& link) : options_(options), link_(link) {}
    ~Line() { Close(); }

    const std::string& Name() const {
        return options_.ptyLink.empty() ? options_.device : options_.ptyLink;
    }

    bool Open() {
        if (options_.ptyLink.empty()) {
            fd_ = ::open(options_.device.c_str(), O_WRONLY | O_NOCTTY);
            if (fd_ < 0) return Fail("cannot open " + options_.device);
            MakeRaw(fd_, options_.baud);
        } else if (!OpenPty()) {
            return false;
        }
        // Never blocked in a write: a receiver that hangs up must be seen while its buffer is full.
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
        return true;
    }

    // The link goes before the pty: once closed, its number is free for the next terminal
    // opened on the machine, and the link would lead there.
    void Close() {
        if (!options_.ptyLink.empty()) link_.RemoveIfOurs();
        if (fd_ >= 0) {
            if (options_.ptyLink.empty()) tcdrain(fd_);
            ::close(fd_);
            fd_ = -1;
        }
    }

    // Writes every byte, waiting while the device's buffer is full, until the receiver hangs up.
    LineResult WriteAll(const char* bytes, std::size_t count) {
        while (count > 0) {
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, -1) < 0 && errno != EINTR) return Failed("poll failed");
            if ((p.revents & POLLHUP) != 0) return LineResult::HungUp;
            ssize_t n = ::write(fd_, bytes, count);
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                return Failed("write failed");
            }
            bytes += n;
            count -= static_cast<std::size_t>(n);
        }
        return LineResult::Done;
    }

    // Waits the given seconds with the line open; HungUp as soon as the receiver hangs up.
    LineResult Wait(double seconds) {
        if (seconds <= 0) return LineResult::Done;
        const long long deadline = NowNs() + static_cast<long long>(seconds * 1e9);
        for (long long now = NowNs(); now < deadline; now = NowNs()) {
            constexpr long long kMostPollNs = 1'000'000'000LL;
            const long long ns = std::min(deadline - now, kMostPollNs);
            pollfd p{fd_, 0, 0};
            if (::poll(&p, 1, static_cast<int>((ns + 999'999) / 1'000'000)) > 0 &&
                (p.revents & (POLLHUP | POLLERR)) != 0) {
                return LineResult::HungUp;
            }
        }
        return LineResult::Done;
    }

  private:
    bool OpenPty() {
        int slave = -1;
        termios raw{};
        cfmakeraw(&raw);
        if (openpty(&fd_, &slave, nullptr, &raw, nullptr) != 0) return Fail("openpty failed");
        std::string slavePath = ttyname(slave);
        MakeRaw(slave, options_.baud);
        ::close(slave);  // held open here, the receiver's hang-up could not be seen
        if (!MayReplace(options_.ptyLink)) {
            std::fprintf(stderr,
                         "tarvex-monitor-sim: %s exists and is not a link to a pseudo-terminal; "
                         "give a name that is free or one this program made\n",
                         options_.ptyLink.c_str());
            return false;
        }
        if (!link_.Publish(options_.ptyLink, slavePath)) {
            return Fail("cannot publish " + options_.ptyLink);
        }
        std::fprintf(stderr, "tarvex-monitor-sim: %s -> %s, waiting for the receiver\n",
                     options_.ptyLink.c_str(), slavePath.c_str());
        WaitForReceiver();
        return true;
    }

    // A free name, or a link an earlier run left (it points at a pseudo-terminal's slave). A
    // file, a folder or any other link is someone's, and is never replaced.
    static bool MayReplace(const std::string& link) {
        struct stat st {};
        if (::lstat(link.c_str(), &st) != 0) return errno == ENOENT;
        if (!S_ISLNK(st.st_mode)) return false;
        std::string target(PATH_MAX, '\0');
        ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
        if (n <= 0) return false;
        target.resize(static_cast<std::size_t>(n));
        return target.rfind(kPtySlavePrefix, 0) == 0;
    }

    // While no one has the slave open, the master reports a hang-up.
    void WaitForReceiver() {
        for (;;) {
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, 100) > 0 && (p.revents & POLLHUP) == 0) return;
            SleepSeconds(0.05);
        }
    }

    bool Fail(const std::string& what) {
        std::fprintf(stderr, "tarvex-monitor-sim: %s: %s\n", what.c_str(), std::strerror(errno));
        return false;
    }
    LineResult Failed(const std::string& what) {
        Fail(what);
        return LineResult::Failed;
    }

    const Options& options_;
    PublishedLink& link_;
    int fd_ = -1;
};

// The whole file, or all of standard input for "-" (tarvex-sample -o - | tarvex-monitor-sim ... -).
std::vector<char> ReadFile(const std::string& path, bool& ok) {
    std::ifstream file;
    if (path != "-") file.open(path, std::ios::binary);
    std::istream& in = path == "-" ? std::cin : file;
    ok = static_cast<bool>(in);
    if (!ok) return {};
    try {
        std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        ok = !in.bad();
        return bytes;
    } catch (const std::ios_base::failure&) {
        ok = false;  // a read failed (a folder opens, then fails its first read); errno says why
        return {};
    }
}

// The next byte count at which sending stops for a pause or a disconnect.
std::size_t NextStop(const Options& options, std::size_t sent, std::size_t total) {
    std::size_t stop = total;
    for (long at : {options.pauseAt, options.disconnectAt}) {
        if (at >= 0 && static_cast<std::size_t>(at) > sent && static_cast<std::size_t>(at) < stop) {
            stop = static_cast<std::size_t>(at);
        }
    }
    return stop;
}

// Sends bytes [sent, stop) paced at the baud rate (or at once with --burst).
LineResult SendPaced(Line& line, const Options& options, const std::vector<char>& data,
                     std::size_t& sent, std::size_t stop) {
    if (options.burst) {
        const LineResult result = line.WriteAll(data.data() + sent, stop - sent);
        if (result == LineResult::Done) sent = stop;
        return result;
    }
    const long long start = NowNs();
    const std::size_t first = sent;
    const double bytesPerNs = static_cast<double>(options.baud) / 10.0 / 1e9;
    for (long long slice = 1; sent < stop; ++slice) {
        long long due = start + slice * kSliceNs;
        SleepUntilNs(due);
        std::size_t target =
            first + static_cast<std::size_t>(static_cast<double>(due - start) * bytesPerNs);
        if (target > stop) target = stop;
        if (target <= sent) continue;
        const LineResult result = line.WriteAll(data.data() + sent, target - sent);
        if (result != LineResult::Done) return result;
        sent = target;
    }
    return LineResult::Done;
}

// Sends everything, with the pause and the disconnect asked for. Returns the exit status.
int SendAll(Line& line, const Options& options, const std::vector<char>& data) {
    const long long began = NowNs();
    std::size_t sent = 0;
    // The start delay is the receiver's time to get ready after it opened the pty.
    const double startDelay = options.ptyLink.empty() ? 0 : options.startDelay;
    LineResult result = line.Wait(startDelay);
    while (result == LineResult::Done && sent < data.size()) {
        std::size_t stop = NextStop(options, sent, data.size());
        result = SendPaced(line, options, data, sent, stop);
        if (result != LineResult::Done) break;
        if (options.pauseAt >= 0 && sent == static_cast<std::size_t>(options.pauseAt)) {
            result = line.Wait(options.pauseSeconds);
            if (result != LineResult::Done) break;
        }
        if (options.disconnectAt >= 0 && sent == static_cast<std::size_t>(options.disconnectAt)) {
            // The cable is pulled between two bytes: what is already on the wire arrives.
            result = line.Wait(kSettleSeconds);
            if (result != LineResult::Done) break;
            line.Close();
            std::fprintf(stderr, "tarvex-monitor-sim: disconnected after %zu bytes\n", sent);
            if (options.reconnectAfter < 0) return 0;
            SleepSeconds(options.reconnectAfter);
            if (!line.Open()) return 1;
            result = line.Wait(startDelay);
        }
    }
    if (result == LineResult::HungUp) {
        std::fprintf(stderr, "tarvex-monitor-sim: the receiver closed %s after %zu of %zu bytes\n",
                     line.Name().c_str(), sent, data.size());
    }
    if (result != LineResult::Done) return 1;
    const double elapsed = static_cast<double>(NowNs() - began) / 1e9;
    std::fprintf(stderr, "tarvex-monitor-sim: sent %zu bytes in %.2f s\n", sent, elapsed);
    // Everything is sent: the line is held open for the time asked for, whoever still reads it.
    SleepSeconds(options.linger);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that has gone is a failed write, reported as such, not the end of the program.
    std::signal(SIGPIPE, SIG_IGN);
    const Options options = ParseOptions(argc, argv);
    bool ok = false;
    std::vector<char> data = ReadFile(options.file, ok);
    if (!ok) {
        std::fprintf(stderr, "tarvex-monitor-sim: %s: cannot be read: %s\n", options.file.c_str(),
                     std::strerror(errno));
        return 1;
    }
    PublishedLink link;
    EndOnSignalsRemoving(link);
    Line line(options, link);
    if (!line.Open()) return 1;
    return SendAll(line, options, data);
}

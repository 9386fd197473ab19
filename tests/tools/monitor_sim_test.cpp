// The monitor simulator's --create-pty name: what it may replace and what it must leave alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "run_program.h"

namespace tarvex {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::RunProgram;
using testing::RunResult;
using testing::TempDir;
using testing::WriteFile;

// The path is fixed when the tests are built. The string lives as long as the program, so its
// c_str() can be handed to exec in a child.
const std::string kSimulator = TARVEX_MONITOR_SIM_PATH;

// Puts something at the port's name that the simulator did not make, runs it, and checks that it
// gives up with status 1 and leaves the thing as it was.
TEST(MonitorSimulator, RefusesANameThatIsNotALinkToAPseudoTerminal) {
    TempDir dir;
    WriteFile(dir.path / "sent.DAT", "$A,1*00\r\n");
    WriteFile(dir.path / "outside", "someone's file");
    struct Case {
        const char* what;
        // A plain function pointer: the lambdas below capture nothing and get the path as an
        // argument.
        void (*make)(const fs::path&);
    };
    const Case cases[] = {
        {"a regular file", [](const fs::path& p) { WriteFile(p, "someone's file"); }},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
        {"a fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a link to a file", [](const fs::path& p) { fs::create_symlink("outside", p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path port = dir.path / "port";
        c.make(port);
        // symlink_status looks at the link itself. Plain status would follow it and report the
        // regular file behind it.
        const fs::file_status before = fs::symlink_status(port);
        const RunResult run =
            RunProgram(kSimulator, {"--create-pty", "port", "sent.DAT"}, dir.path);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("port exists and is not a link to a pseudo-terminal"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(fs::symlink_status(port).type(), before.type());
        if (before.type() == fs::file_type::regular) {
            EXPECT_EQ(ReadFile(port), "someone's file");
        }
        if (before.type() == fs::file_type::symlink) {
            EXPECT_EQ(fs::read_symlink(port), "outside");
        }
        // Clears the name for the next case, the folder included. For a link, remove_all takes
        // away the link and not its target, so the check of "outside" after the loop still means
        // something.
        fs::remove_all(port);
    }
    EXPECT_EQ(ReadFile(dir.path / "outside"), "someone's file");
    // Only sent.DAT and outside may remain, so a refused run must not leave a temporary entry
    // behind either.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 2);
}

TEST(MonitorSimulator, ReplacesTheLinkAnEarlierRunLeftAndSendsThroughIt) {
    TempDir dir;
    const std::string sent = "$A,1*00\r\n$L,0*00\r\n";
    WriteFile(dir.path / "sent.DAT", sent);
    const fs::path port = dir.path / "port";
    // The target does not exist, like the link of a run whose pty has closed; it is the form of
    // the target that marks it as replaceable.
    fs::create_symlink("/dev/pts/tarvex-gone", port);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child changes folder so that the relative names port and sent.DAT resolve there. It
        // leaves with _exit, which skips the exit handlers and buffers copied from the test
        // process.
        if (::chdir(dir.path.c_str()) != 0) ::_exit(127);
        ::execl(kSimulator.c_str(), kSimulator.c_str(), "--create-pty", "port", "--burst",
                "--start-delay", "0.2", "--linger", "0.5", "sent.DAT", nullptr);
        ::_exit(127);
    }
    int fd = -1;
    for (int tries = 0; tries < 100 && fd < 0; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // This form of read_symlink throws when there is no link, so the old link has to give way
        // to the new one without a gap.
        if (fs::read_symlink(port) != "/dev/pts/tarvex-gone") {
            // O_NOCTTY keeps the pty from becoming the test's controlling terminal, and O_NONBLOCK
            // makes a read with nothing to take return at once.
            fd = ::open(port.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        }
    }
    std::string received;
    // Tries up to 100 times, each poll waiting 20 ms at most. A read that brings nothing is just
    // tried again, and the loop is skipped if the port was never opened.
    for (int tries = 0; fd >= 0 && tries < 100 && received.size() < sent.size(); ++tries) {
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 20);
        char buffer[64];
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    // The child is reaped before the results are checked, so a failed expectation leaves no
    // process behind.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (fd >= 0) ::close(fd);
    EXPECT_GE(fd, 0) << "the link was not replaced";
    EXPECT_EQ(received, sent);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Waits (five seconds at most) until link points at a pty.
void WaitForLink(const fs::path& link) {
    // With an error code a missing link gives an empty path instead of an exception, so the loop
    // can also wait for a link that is not there yet.
    std::error_code ignored;
    for (int tries = 0; tries < 250; ++tries) {
        // rfind with position 0 can match only at the start, which makes this a test for the
        // prefix. On a timeout the function returns without a word, so callers check the link or
        // the open that follows.
        if (fs::read_symlink(link, ignored).string().rfind("/dev/pts/", 0) == 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Starts the simulator on --create-pty port in dir with these options before sent.DAT, its
// standard error in dir/sim.err, and waits until the link points at a pty.
pid_t StartPublishing(const fs::path& dir, const std::vector<std::string>& options) {
    pid_t child = ::fork();
    if (child == 0) {
        // Opened before the chdir, so that a relative dir still leads to the right place.
        const int err = ::open((dir / "sim.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (::chdir(dir.c_str()) != 0 || err < 0) ::_exit(127);
        ::dup2(err, 2);
        // The pointers refer to strings owned by kSimulator and options, which stay alive until
        // execv replaces the process. The list must end in a null pointer.
        std::vector<const char*> argv{kSimulator.c_str(), "--create-pty", "port"};
        for (const auto& option : options) argv.push_back(option.c_str());
        argv.push_back("sent.DAT");
        argv.push_back(nullptr);
        ::execv(kSimulator.c_str(), const_cast<char* const*>(argv.data()));
        ::_exit(127);
    }
    WaitForLink(dir / "port");
    // A failed fork comes back as -1, so callers check for a value above 0 before they signal or
    // wait: kill with -1 would reach every process the user may signal.
    return child;
}

// No delay before and no lingering after, so the run is over as soon as the receiver has taken the
// file.
const std::vector<std::string> kQuickRun{"--burst", "--start-delay", "0", "--linger", "0"};

// The exit status as waitpid gives it, or -1 when the child did not end within the time (it is
// killed then).
int StatusWithin(pid_t child, std::chrono::milliseconds limit) {
    // The steady clock is not moved by changes to the system time, so the limit holds.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            // On Linux WIFEXITED is false for -1, so the callers' check for a normal exit fails
            // after a timeout too.
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status;
}

// Reads count bytes from fd (opened non-blocking), for two seconds at most.
std::string ReadBytes(int fd, std::size_t count) {
    std::string received;
    for (int tries = 0; tries < 100 && received.size() < count; ++tries) {
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 20);
        char buffer[256];
        // Asks for no more than is still missing: with 4 of 10 bytes in hand it reads at most 6.
        // What follows stays in the pty for a later call.
        ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, count - received.size()));
        if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
    }
    return received;
}

// Ends one run normally and the others by signals, and expects the link to be gone each time.
TEST(MonitorSimulator, RemovesItsLinkHoweverItEnds) {
    struct Case {
        const char* what;
        int signal;  // 0: the receiver takes the file and the run ends by itself
    };
    // Besides the usual ending signals there are ones a program seldom handles, since their
    // default action also ends a process and would leave the link behind.
    const Case cases[] = {{"normal end", 0},    {"SIGTERM", SIGTERM},
                          {"SIGINT", SIGINT},   {"SIGHUP", SIGHUP},
                          {"SIGQUIT", SIGQUIT}, {"SIGUSR1", SIGUSR1},
                          {"SIGALRM", SIGALRM}, {"a real-time signal", SIGRTMIN + 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteFile(dir.path / "sent.DAT", "$A,1*00\r\n");
        const pid_t child = StartPublishing(dir.path, kQuickRun);
        ASSERT_GT(child, 0);
        ASSERT_TRUE(fs::is_symlink(dir.path / "port"));
        int fd = -1;
        if (c.signal == 0) {
            // Holding the port open is enough here: nothing is read, and the run must still end
            // with status 0.
            fd = ::open((dir.path / "port").c_str(), O_RDONLY | O_NOCTTY);
        } else {
            ::kill(child, c.signal);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (fd >= 0) ::close(fd);
        if (c.signal == 0) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        } else {
            // The process must die of the signal itself and not exit with a code after its
            // cleanup, so that its parent can tell what ended it.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        }
        // fs::exists on the path would follow the link and call a dangling one absent. Only
        // symlink_status shows a link left behind after its pty has closed.
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path / "port"))) << "the link was left";
    }
}

// While the cable is out the pty is closed, and its number may go to the next terminal opened
// on the machine: the link must not lead there. The reconnect publishes a new one.
TEST(MonitorSimulator, TheLinkIsGoneWhileDisconnectedAndComesBackWithTheNewPty) {
    TempDir dir;
    const std::string sent = "0123456789ABCDEFGHIJ";
    WriteFile(dir.path / "sent.DAT", sent);
    const fs::path port = dir.path / "port";
    // The cable comes out after 10 of the 20 bytes and goes back in 1.5 seconds later.
    const pid_t child =
        StartPublishing(dir.path, {"--burst", "--start-delay", "0", "--disconnect-at", "10",
                                   "--reconnect-after", "1.5", "--linger", "0.5"});
    ASSERT_GT(child, 0);
    int fd = ::open(port.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ReadBytes(fd, 10), sent.substr(0, 10));
    bool gone = false;
    // Looks every 10 ms for about a second, less than the 1.5 seconds until the reconnect, so the
    // gap is seen before a new link fills it.
    for (int tries = 0; tries < 100 && !gone; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        gone = !fs::exists(fs::symlink_status(port));
    }
    ::close(fd);
    EXPECT_TRUE(gone) << "the link stayed while its pty was closed";
    WaitForLink(port);
    ASSERT_EQ(fs::read_symlink(port).string().rfind("/dev/pts/", 0), 0U);
    // The old descriptor belongs to the closed pty, so the new one has to be opened through the
    // link.
    fd = ::open(port.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    // The second half must follow on exactly, with no byte lost or sent twice over the break.
    EXPECT_EQ(ReadBytes(fd, 10), sent.substr(10));
    const int status = StatusWithin(child, std::chrono::seconds(10));
    ::close(fd);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(fs::exists(fs::symlink_status(port)));
    EXPECT_NE(ReadFile(dir.path / "sim.err").find("disconnected after 10 bytes"),
              std::string::npos);
}

// A receiver that closes the port before the last byte (Esc in tarvex) ends the run at once,
// whether the simulator is sending or pausing, where it used to wait in a write for ever.
TEST(MonitorSimulator, EndsWhenTheReceiverHangsUpBeforeTheLastByte) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
    };
    // Left alone, both runs would last far longer than the 3 seconds allowed below: 20000 bytes at
    // 10 bits each take about 21 seconds at 9600 baud, and the pause takes 60.
    const Case cases[] = {
        {"sending paced", {"--baud", "9600", "--start-delay", "0"}},
        {"in a pause",
         {"--burst", "--start-delay", "0", "--pause-at", "100", "--pause-seconds", "60"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteFile(dir.path / "sent.DAT", std::string(20000, 'x'));  // 21 s at 9600 baud
        const pid_t child = StartPublishing(dir.path, c.options);
        ASSERT_GT(child, 0);
        int fd = ::open((dir.path / "port").c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        // Taking 100 bytes first makes sure that sending has begun. In the second case that is
        // also where the pause starts.
        EXPECT_EQ(ReadBytes(fd, 100).size(), 100U);
        ::close(fd);
        const int status = StatusWithin(child, std::chrono::seconds(3));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        const std::string err = ReadFile(dir.path / "sim.err");
        // The count between the two texts depends on timing, so they are looked for separately.
        EXPECT_NE(err.find("the receiver closed port after "), std::string::npos) << err;
        EXPECT_NE(err.find(" of 20000 bytes"), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path / "port")));
    }
}

TEST(MonitorSimulator, RefusesSecondsThatAreNotFiniteOrTooLarge) {
    TempDir dir;
    WriteFile(dir.path / "sent.DAT", "$A,1*00\r\n");
    for (const char* option :
         {"--linger", "--pause-seconds", "--reconnect-after", "--start-delay"}) {
        // "inf" and "nan" are read as numbers by the usual conversions, so they need a refusal of
        // their own. A nan in particular makes every ordered comparison false.
        for (const char* value : {"1e300", "1000001", "inf", "nan"}) {
            SCOPED_TRACE(std::string(option) + " " + value);
            // The value under test comes after a valid "--linger 0", so for --linger itself the
            // bad second value must be refused although a good one came first.
            const RunResult run = RunProgram(
                kSimulator, {"--device", "/dev/null", "--linger", "0", option, value, "sent.DAT"},
                dir.path);
            // Status 2 stands for a wrong command line here, apart from the 1 of a port that is
            // refused or hung up.
            EXPECT_EQ(run.status, 2);
            EXPECT_NE(run.err.find(option), std::string::npos) << run.err;
            EXPECT_EQ(testing::Lines(run.err).size(), 1U) << run.err;
        }
    }
}

TEST(MonitorSimulator, HelpAndVersionIntoAFullDiskExitTwoWithOneLine) {
    for (const char* option : {"--help", "-h", "--version", "-V"}) {
        SCOPED_TRACE(option);
        TempDir dir;
        const fs::path errPath = dir.path / "err";
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Writes to /dev/full fail with "No space left on device", which gives a full disk
            // without filling one.
            const int out = ::open("/dev/full", O_WRONLY);
            const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // 127 differs from the expected 2, so a failed setup cannot pass for the right result.
            if (out < 0 || err < 0) ::_exit(127);
            ::dup2(out, 1);
            ::dup2(err, 2);
            ::execl(kSimulator.c_str(), kSimulator.c_str(), option, nullptr);
            ::_exit(127);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
        EXPECT_EQ(ReadFile(errPath),
                  "tarvex-monitor-sim: standard output: No space left on device\n");
    }
}

TEST(MonitorSimulator, LeavesALinkSomeoneReplacedAlone) {
    TempDir dir;
    WriteFile(dir.path / "sent.DAT", "$A,1*00\r\n");
    const pid_t child = StartPublishing(dir.path, kQuickRun);
    ASSERT_GT(child, 0);
    // The new link is made under another name and renamed over port, so there is no moment without
    // a link. Its target need not exist.
    fs::create_symlink("/dev/pts/someone-else", dir.path / "theirs");
    fs::rename(dir.path / "theirs", dir.path / "port");
    ::kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The simulator may remove the name only while it still leads to its own pty, so this link
    // must outlive the run.
    EXPECT_EQ(fs::read_symlink(dir.path / "port"), "/dev/pts/someone-else");
}

}  // namespace
}  // namespace tarvex

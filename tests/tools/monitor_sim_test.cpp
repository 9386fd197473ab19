// The monitor simulator's --create-pty name: what it may replace and what it must leave alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "tools/run_program.h"

namespace tarvex {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::RunProgram;
using testing::RunResult;
using testing::TempDir;
using testing::WriteFile;

// Runs the built simulator as a separate process in a temporary folder and checks what happens to
// the link called port before, during and after the run. Refusals go through RunProgram, which
// waits for the exit and hands back status and standard error. The tests that need the simulator
// while it is still running fork and exec it, then open the link or send a signal, and reap the
// child with waitpid before they judge the outcome.
const std::string kSimulator = TARVEX_MONITOR_SIM_PATH;

TEST(MonitorSimulator, RefusesANameThatIsNotALinkToAPseudoTerminal) {
    TempDir dir;
    WriteFile(dir.path / "sent.DAT", "$A,1*00\r\n");
    WriteFile(dir.path / "outside", "someone's file");
    struct Case {
        const char* what;
        void (*make)(const fs::path&);
    };
    // The first three cases fail the simulator's lstat check for a symlink. The last passes it and
    // is turned down because its target, "outside", does not start with /dev/pts/.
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
        // symlink_status does not follow links, so the fourth case is recorded as a symlink and
        // not as the regular file behind it.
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
        fs::remove_all(port);
    }
    EXPECT_EQ(ReadFile(dir.path / "outside"), "someone's file");
    // With port removed, only sent.DAT and outside may remain; a ".tmp-" link left over from
    // publishing would raise the count above 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 2);
}

TEST(MonitorSimulator, ReplacesTheLinkAnEarlierRunLeftAndSendsThroughIt) {
    TempDir dir;
    const std::string sent = "$A,1*00\r\n$L,0*00\r\n";
    WriteFile(dir.path / "sent.DAT", sent);
    const fs::path port = dir.path / "port";
    // A dangling link is enough here: the simulator judges the target by its /dev/pts/ prefix and
    // does not need it to exist.
    fs::create_symlink("/dev/pts/tarvex-gone", port);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::chdir(dir.path.c_str()) != 0) ::_exit(127);
        ::execl(kSimulator.c_str(), kSimulator.c_str(), "--create-pty", "port", "--burst",
                "--start-delay", "0.2", "--linger", "0.5", "sent.DAT", nullptr);
        ::_exit(127);
    }
    int fd = -1;
    for (int tries = 0; tries < 100 && fd < 0; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // This overload throws when the link is missing, so the loop relies on the simulator
        // renaming the new link over the old one without a gap.
        if (fs::read_symlink(port) != "/dev/pts/tarvex-gone") {
            // Opening the slave is what ends the simulator's wait for a receiver. O_NONBLOCK lets
            // the read below return at once when poll timed out with nothing to take.
            fd = ::open(port.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        }
    }
    std::string received;
    // Stops at the 18 bytes of sent or after 100 polls of 20 ms, about 2 s; a short read just adds
    // its part and goes round again.
    for (int tries = 0; fd >= 0 && tries < 100 && received.size() < sent.size(); ++tries) {
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 20);
        char buffer[64];
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (fd >= 0) ::close(fd);
    EXPECT_GE(fd, 0) << "the link was not replaced";
    EXPECT_EQ(received, sent);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Starts the simulator on --create-pty port in dir and waits until the link points at a pty.
pid_t StartPublishing(const fs::path& dir, const char* linger) {
    pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        ::execl(kSimulator.c_str(), kSimulator.c_str(), "--create-pty", "port", "--burst",
                "--start-delay", "0", "--linger", linger, "sent.DAT", nullptr);
        ::_exit(127);
    }
    // The link does not exist at first; with an error code the call returns an empty path, which
    // fails the prefix test, where the other overload would throw.
    std::error_code ignored;
    // Gives up after 250 looks 20 ms apart, about 5 s, and returns the pid either way, so a
    // returned pid does not prove that the link is there.
    for (int tries = 0; tries < 250; ++tries) {
        if (fs::read_symlink(dir / "port", ignored).string().rfind("/dev/pts/", 0) == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return child;
}

TEST(MonitorSimulator, RemovesItsLinkHoweverItEnds) {
    struct Case {
        const char* what;
        int signal;  // 0: the receiver takes the file and the run ends by itself
    };
    const Case cases[] = {
        {"normal end", 0}, {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteFile(dir.path / "sent.DAT", "$A,1*00\r\n");
        const pid_t child = StartPublishing(dir.path, "0");
        ASSERT_GT(child, 0);
        ASSERT_TRUE(fs::is_symlink(dir.path / "port"));
        int fd = -1;
        if (c.signal == 0) {
            // Once the slave is open, --burst with no start delay and no linger lets the simulator
            // send and exit by itself.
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
            // The simulator's signal thread removes the link, restores the default action and
            // raises the same signal again, so the parent sees a death by signal and not an exit
            // status.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        }
        // The link itself has to be examined: following one left behind would lead to a pty that
        // is gone and look the same as no link.
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path / "port"))) << "the link was left";
    }
}

TEST(MonitorSimulator, LeavesALinkSomeoneReplacedAlone) {
    TempDir dir;
    WriteFile(dir.path / "sent.DAT", "$A,1*00\r\n");
    const pid_t child = StartPublishing(dir.path, "0");
    ASSERT_GT(child, 0);
    fs::create_symlink("/dev/pts/someone-else", dir.path / "theirs");
    // Swaps the foreign link in while the simulator waits for a receiver. Its target no longer
    // equals the one recorded at publishing, so the clean-up must not unlink it.
    fs::rename(dir.path / "theirs", dir.path / "port");
    ::kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(fs::read_symlink(dir.path / "port"), "/dev/pts/someone-else");
}

}  // namespace
}  // namespace tarvex

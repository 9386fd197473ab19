#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "platform/companion_program.h"

extern char** environ;

namespace tarvex {

namespace {

// How often the stop request is asked for while the program runs; nothing wakes this often
// while the watch is idle.
constexpr int kStopCheckMs = 50;

// The program starts with no signal blocked or ignored: the blocked stop signals and the
// ignored SIGPIPE of this one would otherwise carry over the exec.
class SpawnAttributes {
  public:
    SpawnAttributes() {
        ::posix_spawnattr_init(&attributes_);
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&defaults, signal);
        ::posix_spawnattr_setsigmask(&attributes_, &none);
        ::posix_spawnattr_setsigdefault(&attributes_, &defaults);
        ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    const posix_spawnattr_t* Get() const { return &attributes_; }

  private:
    posix_spawnattr_t attributes_{};
};

enum class Child : std::uint8_t { kRunning, kEnded, kLost };  // kLost: errno says why

Child Reap(pid_t pid, int options, int& status) {
    for (;;) {
        const pid_t got = ::waitpid(pid, &status, options);
        if (got == pid) return Child::kEnded;
        if (got == 0) return Child::kRunning;
        if (errno != EINTR) return Child::kLost;
    }
}

}  // namespace

std::string ProgramBeside(const std::string& name) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "";
    return (self.parent_path() / name).string();
}

CompanionEnd RunCompanion(const std::string& path, const std::vector<std::string>& args,
                          const std::function<void()>& checkStop) {
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    CompanionEnd end;
    pid_t pid = 0;
    const SpawnAttributes attributes;
    if (const int error =
            ::posix_spawn(&pid, path.c_str(), nullptr, attributes.Get(), argv.data(), environ);
        error != 0) {
        end.failure = std::strerror(error);
        return end;
    }
    end.started = true;
    int status = 0;
    Child child = Child::kRunning;
    while ((child = Reap(pid, WNOHANG, status)) == Child::kRunning) {
        try {
            checkStop();
        } catch (...) {
            // Stopped as a user stops it, so that it removes what it has half written.
            ::kill(pid, SIGTERM);
            Reap(pid, 0, status);
            throw;
        }
        ::poll(nullptr, 0, kStopCheckMs);
    }
    if (child == Child::kLost) {
        end.failure = std::strerror(errno);
    } else if (WIFEXITED(status)) {
        end.exitStatus = WEXITSTATUS(status);
    }
    return end;
}

}  // namespace tarvex

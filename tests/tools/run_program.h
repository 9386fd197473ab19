// Running a built program in a folder of its own and reading back what it wrote.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace tarvex::testing {

// Gives a test a folder that lives as long as its TempDir, and runs a program as a child process
// with its standard streams turned to files. RunProgram keeps the captured output in a second
// TempDir, so those files do not show up in cwd, and reads them into RunResult before that folder
// is removed. TempDir cannot be copied, since two owners would remove the same folder.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvex-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

struct RunResult {
    int status = -1;  // the exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as an empty string, just like an empty file.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Replaces earlier content; the temporary stream closes at the end of the statement, so the file
// is complete on return.
inline void WriteFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// Runs program with args in folder cwd; standard input is empty (or the file input), the
// outputs are captured, or standard output goes to the descriptor output. SIGPIPE is as a
// shell leaves it. inChild runs in the new process before the program starts (to set a limit,
// say).
inline RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::filesystem::path& cwd,
                            const std::string& input = "/dev/null", int output = -1,
                            const std::function<void()>& inChild = {}) {
    TempDir capture;
    const std::string outPath = (capture.path / "out").string();
    const std::string errPath = (capture.path / "err").string();
    pid_t pid = ::fork();
    if (pid == 0) {
        int in = ::open(input.c_str(), O_RDONLY);
        int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(127);
        ::dup2(in, 0);
        ::dup2(output >= 0 ? output : out, 1);
        ::dup2(err, 2);
        std::signal(SIGPIPE, SIG_DFL);
        if (inChild) inChild();
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    RunResult result;
    int wstatus = 0;
    if (pid > 0 && ::waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) {
        result.status = WEXITSTATUS(wstatus);
    }
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
}

// Runs program with its standard output a pipe whose reader has gone, as with `| head -1`
// once head has its line; standard error is captured.
inline RunResult RunWithClosedOutput(const std::string& program,
                                     const std::vector<std::string>& args,
                                     const std::filesystem::path& cwd) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return {};
    ::close(pipeEnds[0]);
    RunResult result = RunProgram(program, args, cwd, "/dev/null", pipeEnds[1]);
    ::close(pipeEnds[1]);
    return result;
}

// Runs program with args in folder cwd, with `prepare` done in the child just before the program
// starts (standard output given another place, a limit set, a signal made pending); SIGPIPE is
// set back to its default first, as a shell starts a program. Both outputs are captured unless
// prepare puts standard output elsewhere.
inline RunResult RunPrepared(const std::string& program, const std::vector<std::string>& args,
                             const std::filesystem::path& cwd,
                             const std::function<void()>& prepare) {
    return RunProgram(program, args, cwd, "/dev/null", -1, prepare);
}

// For RunPrepared: standard output on /dev/full, where every write fails with ENOSPC.
inline void OutputToFull() {
    const int full = ::open("/dev/full", O_WRONLY);
    if (full < 0) ::_exit(127);
    ::dup2(full, 1);
}

// For RunPrepared: standard output on a pipe whose reader has gone, as after `| head -c 10`.
inline void OutputToClosedPipe() {
    int ends[2];
    if (::pipe(ends) != 0) ::_exit(127);
    ::close(ends[0]);
    ::dup2(ends[1], 1);
}

// A final line without a newline counts, and a closing newline adds no empty line: "a\r\nb\n"
// gives "a\r" and "b".
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace tarvex::testing

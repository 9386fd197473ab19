// The sample-data program as a user runs it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>

#include "sample/data_file_generator.h"
#include "tools/run_program.h"

namespace tarvex {
namespace {

using testing::ReadFile;
using testing::RunProgram;
using testing::RunResult;
using testing::TempDir;
using testing::WriteFile;

const std::string kSample = TARVEX_SAMPLE_PATH;

// Runs the program in cwd with `prepare` done in the child just before it starts (standard
// output given another place, a limit set, a signal made pending); standard error is captured.
RunResult RunPrepared(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                      const std::function<void()>& prepare) {
    TempDir capture;
    const std::string errPath = (capture.path / "err").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(127);
        ::dup2(err, 2);
        std::signal(SIGPIPE, SIG_DFL);  // as a shell starts a program
        prepare();
        std::vector<char*> argv{const_cast<char*>(kSample.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(kSample.c_str(), argv.data());
        ::_exit(127);
    }
    RunResult result;
    int wstatus = 0;
    if (pid > 0 && ::waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) {
        result.status = WEXITSTATUS(wstatus);
    }
    result.err = ReadFile(errPath);
    return result;
}

bool IsEmptyFolder(const std::filesystem::path& path) {
    return std::filesystem::directory_iterator(path) == std::filesystem::directory_iterator();
}

TEST(SampleTool, WritesTheGeneratorsFileForItsOptions) {
    TempDir dir;
    RunResult run = RunProgram(kSample,
                               {"--flights", "2", "--bytes-per-flight", "3000", "--twin", "--seed",
                                "5", "--no-fuel", "--first-flight", "70", "--aircraft", "D-EXYZ",
                                "--date", "2024-02-29", "--output", "R.DAT"},
                               dir.path);
    EXPECT_EQ(run.status, 0) << run.err;
    sample::GeneratorOptions options;
    options.flights = 2;
    options.bytesPerFlight = 3000;
    options.twinEngine = true;
    options.seed = 5;
    options.fuelFlow = false;
    options.firstFlightNumber = 70;
    options.aircraftId = "D-EXYZ";
    options.year = 2024, options.month = 2, options.day = 29;
    EXPECT_EQ(ReadFile(dir.path / "R.DAT"), sample::GenerateDataFile(options));

    // --day still names a day of March 2003.
    run = RunProgram(kSample, {"--day", "3", "-o", "D.DAT"}, dir.path);
    EXPECT_EQ(run.status, 0) << run.err;
    sample::GeneratorOptions third;
    third.day = 3;
    EXPECT_EQ(ReadFile(dir.path / "D.DAT"), sample::GenerateDataFile(third));
}

TEST(SampleTool, KeepsAnExistingFileUnlessForced) {
    TempDir dir;
    WriteFile(dir.path / "R.DAT", "precious");
    RunResult run = RunProgram(kSample, {"--output", "R.DAT"}, dir.path);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--force"), std::string::npos);
    EXPECT_EQ(ReadFile(dir.path / "R.DAT"), "precious");

    run = RunProgram(kSample, {"--force", "-o", "R.DAT"}, dir.path);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(dir.path / "R.DAT"), sample::GenerateDataFile({}));
}

TEST(SampleTool, RefusesABadCommandLine) {
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus", "-o", "R.DAT"},
        {"--flights", "x", "-o", "R.DAT"},
        {"--flights", "200", "-o", "R.DAT"},
        {"--seed", "-1", "-o", "R.DAT"},
        {},
        {"-o", "R.DAT", "extra"},
        {"--bytes-per-flight"},
        {"--date", "2003-02-29", "-o", "R.DAT"},
        {"--date", "03/15/2003", "-o", "R.DAT"},
        {"--date", "2003-3-15", "-o", "R.DAT"},
        {"--day", "3", "--date", "2003-03-03", "-o", "R.DAT"},
        {"--aircraft", "N1,2", "-o", "R.DAT"},
        {"--aircraft", std::string(sample::kLongestAircraftId + 1, 'N'), "-o", "R.DAT"},
    };
    for (const auto& args : bad) {
        TempDir dir;
        const RunResult run = RunProgram(kSample, args, dir.path);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir.path / "R.DAT"));
    }
}

TEST(SampleTool, HelpAndVersionSucceed) {
    TempDir dir;
    RunResult help = RunProgram(kSample, {"--help"}, dir.path);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--bytes-per-flight"), std::string::npos);
    EXPECT_NE(help.out.find("at most " + std::to_string(sample::kLongestAircraftId)),
              std::string::npos);
    EXPECT_EQ(RunProgram(kSample, {"-V"}, dir.path).status, 0);
}

void OutputToFull() {
    const int full = ::open("/dev/full", O_WRONLY);
    if (full < 0) ::_exit(127);
    ::dup2(full, 1);
}

// A pipe whose reader has gone, as after `| head -c 10`.
void OutputToClosedPipe() {
    int ends[2];
    if (::pipe(ends) != 0) ::_exit(127);
    ::close(ends[0]);
    ::dup2(ends[1], 1);
}

TEST(SampleTool, StandardOutputThatCannotBeWrittenIsAFailureOfOneLine) {
    struct Case {
        std::vector<std::string> args;
        void (*output)();
        const char* reason;
    };
    const std::vector<Case> cases = {
        {{"--help"}, OutputToFull, "No space left on device"},
        {{"-V"}, OutputToFull, "No space left on device"},
        {{"-o", "-"}, OutputToFull, "No space left on device"},
        {{"--help"}, OutputToClosedPipe, "Broken pipe"},
        {{"-n", "20", "-b", "30000", "-o", "-"}, OutputToClosedPipe, "Broken pipe"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const RunResult run = RunPrepared(c.args, dir.path, c.output);
        EXPECT_EQ(run.status, 2) << c.args.front() << " " << c.reason;
        EXPECT_EQ(run.err, std::string("tarvex-sample: standard output: ") + c.reason + "\n");
        EXPECT_TRUE(IsEmptyFolder(dir.path));
    }
}

TEST(SampleTool, AFileThatCannotBeWrittenWholeLeavesNothing) {
    // Files may not grow past 1000 bytes: the write fails (EFBIG) part of the way.
    const auto smallFiles = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-o", "R.DAT"}, {"--force", "-o", "R.DAT"}}) {
        TempDir dir;
        const RunResult run = RunPrepared(args, dir.path, smallFiles);
        EXPECT_EQ(run.status, 2) << args.front();
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_TRUE(IsEmptyFolder(dir.path)) << args.front();
    }
}

TEST(SampleTool, AStopAskedForWhileTheFileIsMadeWritesNothing) {
    // SIGTERM is made pending before the program starts, as if it came during the generating.
    const auto pendingTerm = [] {
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        sigprocmask(SIG_BLOCK, &term, nullptr);
        ::kill(::getpid(), SIGTERM);
    };
    TempDir dir;
    const RunResult run = RunPrepared({"-n", "5", "-o", "R.DAT"}, dir.path, pendingTerm);
    EXPECT_EQ(run.status, 128 + SIGTERM);
    EXPECT_EQ(run.err, "tarvex-sample: Terminated -Program Interrupted\n");
    EXPECT_TRUE(IsEmptyFolder(dir.path));
}

}  // namespace
}  // namespace tarvex

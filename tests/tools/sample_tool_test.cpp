// The sample-data program as a user runs it.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "generator/data_file_generator.h"
#include "run_program.h"

namespace tarvex {
namespace {

using testing::OutputToClosedPipe;
using testing::OutputToFull;
using testing::ReadFile;
using testing::RunPrepared;
using testing::RunProgram;
using testing::RunResult;
using testing::TempDir;
using testing::WriteFile;

// Runs the program at kSample with a list of arguments in a temporary folder, then judges it by
// its exit status, what it printed and what it left in that folder. The expected bytes of a data
// file come from calling sample::GenerateDataFile in the test itself, so these tests check how
// options reach the generator, not whether the file format is right. RunPrepared also takes a
// function that sets up the program's output, limits or signals, which is how the failing writes
// and the early stop are brought about.
const std::string kSample = TARVEX_SAMPLE_PATH;

// A default-constructed directory_iterator is the end iterator, so equality means there was no
// entry at all. This also catches a leftover under a temporary name, which a check for R.DAT alone
// would miss. A folder that cannot be opened throws instead of counting as empty.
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
    // Fields not set here keep the generator's defaults, so the comparison also fails if the
    // program changes an option nobody gave.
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

    // The drifts and the lean test, and --first-date for --date.
    run = RunProgram(kSample,
                     {"--twin", "--trend", "2:-1.5", "--trend", "5:0.5", "--oil-pressure-trend",
                      "-0.25", "--lean-test", "2,5,1,3,6,4/6,5,4,3,2,1", "--lean-test-flight", "3",
                      "--first-date", "2010-07-04", "-o", "L.DAT"},
                     dir.path);
    EXPECT_EQ(run.status, 0) << run.err;
    sample::GeneratorOptions drifting;
    drifting.twinEngine = true;
    // The number before the colon counts from 1 and the array from 0: "2:-1.5" lands in element 1
    // and "5:0.5" in element 4. Both must arrive, so a repeated --trend adds to the earlier one.
    drifting.chtTrendPerFlight[1] = -1.5;
    drifting.chtTrendPerFlight[4] = 0.5;
    drifting.oilPressureTrendPerFlight = -0.25;
    // The slash splits the two orders: what stands before it goes to leanOrder, what follows to
    // rightLeanOrder.
    drifting.leanOrder = {2, 5, 1, 3, 6, 4};
    drifting.rightLeanOrder = {6, 5, 4, 3, 2, 1};
    drifting.leanFlight = 3;
    drifting.year = 2010, drifting.month = 7, drifting.day = 4;
    EXPECT_EQ(ReadFile(dir.path / "L.DAT"), sample::GenerateDataFile(drifting));
    // Without this, a generator that ignored its options would satisfy both equalities above.
    EXPECT_NE(ReadFile(dir.path / "L.DAT"), ReadFile(dir.path / "R.DAT"));

    // --day still names a day of March 2003.
    run = RunProgram(kSample, {"--day", "3", "-o", "D.DAT"}, dir.path);
    EXPECT_EQ(run.status, 0) << run.err;
    sample::GeneratorOptions third;
    // Only the day is set, so --day must leave the default year and month alone.
    third.day = 3;
    EXPECT_EQ(ReadFile(dir.path / "D.DAT"), sample::GenerateDataFile(third));
}

TEST(SampleTool, KeepsAnExistingFileUnlessForced) {
    TempDir dir;
    WriteFile(dir.path / "R.DAT", "precious");
    RunResult run = RunProgram(kSample, {"--output", "R.DAT"}, dir.path);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--force"), std::string::npos);
    // The refusal must come before the file is opened for writing, as truncating it would already
    // lose the contents.
    EXPECT_EQ(ReadFile(dir.path / "R.DAT"), "precious");

    run = RunProgram(kSample, {"--force", "-o", "R.DAT"}, dir.path);
    EXPECT_EQ(run.status, 0) << run.err;
    // Equality over the whole file shows that the old bytes were replaced, not added to.
    EXPECT_EQ(ReadFile(dir.path / "R.DAT"), sample::GenerateDataFile({}));
}

TEST(SampleTool, RefusesABadCommandLine) {
    // All but the empty list and the bare --bytes-per-flight name an output file, so that a
    // missing -o is not what gets them refused. Several sit just past a limit: 2003-02-29 fails
    // because 2003 is no leap year, while 2024-02-29 is accepted above, and the long aircraft id
    // has one character too many.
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
        {"--first-date", "2003-02-30", "-o", "R.DAT"},
        {"--day", "3", "--first-date", "2003-03-03", "-o", "R.DAT"},
        {"--trend", "3", "-o", "R.DAT"},
        {"--trend", "7:1", "-o", "R.DAT"},
        {"--trend", "0:1", "-o", "R.DAT"},
        {"--trend", ":1", "-o", "R.DAT"},
        {"--trend", "3:", "-o", "R.DAT"},
        {"--trend", "3:fast", "-o", "R.DAT"},
        {"--trend", "3:10.5", "-o", "R.DAT"},
        {"--trend", "3:nan", "-o", "R.DAT"},
        {"--oil-pressure-trend", "-2.5", "-o", "R.DAT"},
        {"--oil-pressure-trend", "1e999", "-o", "R.DAT"},
        {"--oil-pressure-trend", "-0.3psi", "-o", "R.DAT"},
        {"--lean-test", "1,2,3", "-o", "R.DAT"},
        {"--lean-test", "1,2,3,4,5,5", "-o", "R.DAT"},
        {"--lean-test", "1,2,3,4,5,7", "-o", "R.DAT"},
        {"--lean-test", "1,2,,3,4,5,6", "-o", "R.DAT"},
        {"--lean-test", "1 2 3 4 5 6", "-o", "R.DAT"},
        {"--lean-test", "1,2,3,4,5,6/1,2,3,4,5,6", "-o", "R.DAT"},  // not a twin
        {"--twin", "--lean-test", "1,2,3,4,5,6/1,2,3", "-o", "R.DAT"},
        {"--lean-test-flight", "2", "-o", "R.DAT"},  // no order
        {"--lean-test", "1,2,3,4,5,6", "--lean-test-flight", "4", "-o", "R.DAT"},
        {"--lean-test", "1,2,3,4,5,6", "--lean-test-flight", "-1", "-o", "R.DAT"},
    };
    for (const auto& args : bad) {
        // A new folder each round keeps a file made by one wrongly accepted command line from
        // failing the rounds after it.
        TempDir dir;
        const RunResult run = RunProgram(kSample, args, dir.path);
        EXPECT_EQ(run.status, 2) << run.err;
        // Exactly one line break: none would be a silent refusal, more would be a message spread
        // over several lines.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir.path / "R.DAT"));
    }
}

TEST(SampleTool, HelpAndVersionSucceed) {
    TempDir dir;
    RunResult help = RunProgram(kSample, {"--help"}, dir.path);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--bytes-per-flight"), std::string::npos);
    // Built from the constant, so the help text cannot fall behind when the limit changes.
    EXPECT_NE(help.out.find("at most " + std::to_string(sample::kLongestAircraftId)),
              std::string::npos);
    EXPECT_EQ(RunProgram(kSample, {"-V"}, dir.path).status, 0);
}

TEST(SampleTool, StandardOutputThatCannotBeWrittenIsAFailureOfOneLine) {
    struct Case {
        std::vector<std::string> args;
        void (*output)();
        const char* reason;
    };
    // The closed-pipe cases expect an ordinary exit with status 2. SIGPIPE ends a process by
    // default, so the program must keep it from doing so for the write to return its error.
    const std::vector<Case> cases = {
        {{"--help"}, OutputToFull, "No space left on device"},
        {{"-V"}, OutputToFull, "No space left on device"},
        {{"-o", "-"}, OutputToFull, "No space left on device"},
        {{"--help"}, OutputToClosedPipe, "Broken pipe"},
        {{"-n", "20", "-b", "30000", "-o", "-"}, OutputToClosedPipe, "Broken pipe"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const RunResult run = RunPrepared(kSample, c.args, dir.path, c.output);
        EXPECT_EQ(run.status, 2) << c.args.front() << " " << c.reason;
        EXPECT_EQ(run.err, std::string("tarvex-sample: standard output: ") + c.reason + "\n");
        // With "-o -" this also shows that no file named "-" was created.
        EXPECT_TRUE(IsEmptyFolder(dir.path));
    }
}

TEST(SampleTool, AFileThatCannotBeWrittenWholeLeavesNothing) {
    // Files may not grow past 1000 bytes: the write fails (EFBIG) part of the way.
    const auto smallFiles = [] {
        // SIGXFSZ would by default kill the process at the limit. Ignored, it lets the write
        // return EFBIG, and an ignored signal stays ignored across exec.
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit are equal, so an unprivileged program cannot raise its own limit
        // again.
        const rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-o", "R.DAT"}, {"--force", "-o", "R.DAT"}}) {
        TempDir dir;
        const RunResult run = RunPrepared(kSample, args, dir.path, smallFiles);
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
        // Blocking has to come before the kill, or SIGTERM would end the process before the
        // program starts. The signal mask and the pending signal both survive exec, so the program
        // finds the request waiting.
        sigprocmask(SIG_BLOCK, &term, nullptr);
        ::kill(::getpid(), SIGTERM);
    };
    TempDir dir;
    const RunResult run = RunPrepared(kSample, {"-n", "5", "-o", "R.DAT"}, dir.path, pendingTerm);
    // SIGTERM is 15 on Linux, so the status is 143.
    EXPECT_EQ(run.status, 128 + SIGTERM);
    EXPECT_EQ(run.err, "tarvex-sample: Terminated -Program Interrupted\n");
    EXPECT_TRUE(IsEmptyFolder(dir.path));
}

}  // namespace
}  // namespace tarvex

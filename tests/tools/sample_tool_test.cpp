// The sample-data program as a user runs it.
#include <gtest/gtest.h>

#include <algorithm>

#include "sample/data_file_generator.h"
#include "tools/run_program.h"

namespace tarvex {
namespace {

using testing::ReadFile;
using testing::RunProgram;
using testing::RunResult;
using testing::TempDir;
using testing::WriteFile;

// Runs the built sample program in a fresh folder and checks its exit status, its messages and the
// R.DAT it leaves. The expected bytes come from calling GenerateDataFile in the test process, so
// program and library have to agree byte for byte. Status 1 stands for a refusal to overwrite and
// 2 for a wrong command line.
const std::string kSample = TARVEX_SAMPLE_PATH;

TEST(SampleTool, WritesTheGeneratorsFileForItsOptions) {
    TempDir dir;
    const RunResult run =
        RunProgram(kSample,
                   {"--flights", "2", "--bytes-per-flight", "3000", "--twin", "--seed", "5",
                    "--no-fuel", "--first-flight", "70", "--output", "R.DAT"},
                   dir.path);
    EXPECT_EQ(run.status, 0) << run.err;
    // These values must mirror the command line above, with --no-fuel as fuelFlow = false. The
    // comparison also needs equal options to give equal bytes in two processes.
    sample::GeneratorOptions options;
    options.flights = 2;
    options.bytesPerFlight = 3000;
    options.twinEngine = true;
    options.seed = 5;
    options.fuelFlow = false;
    options.firstFlightNumber = 70;
    EXPECT_EQ(ReadFile(dir.path / "R.DAT"), sample::GenerateDataFile(options));
}

TEST(SampleTool, KeepsAnExistingFileUnlessForced) {
    TempDir dir;
    WriteFile(dir.path / "R.DAT", "precious");
    RunResult run = RunProgram(kSample, {"--output", "R.DAT"}, dir.path);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("--force"), std::string::npos);
    EXPECT_EQ(ReadFile(dir.path / "R.DAT"), "precious");

    run = RunProgram(kSample, {"--force", "-o", "R.DAT"}, dir.path);
    EXPECT_EQ(run.status, 0) << run.err;
    // Default options on this side, so the program's own defaults have to match those of
    // GeneratorOptions.
    EXPECT_EQ(ReadFile(dir.path / "R.DAT"), sample::GenerateDataFile({}));
}

TEST(SampleTool, RefusesABadCommandLine) {
    // Five of the rows name R.DAT, so the existence check below catches a run that writes its file
    // before refusing.
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus", "-o", "R.DAT"},
        {"--flights", "x", "-o", "R.DAT"},
        {"--flights", "200", "-o", "R.DAT"},
        {"--seed", "-1", "-o", "R.DAT"},
        {},
        {"-o", "R.DAT", "extra"},
        {"--bytes-per-flight"},
    };
    for (const auto& args : bad) {
        TempDir dir;
        const RunResult run = RunProgram(kSample, args, dir.path);
        EXPECT_EQ(run.status, 2) << run.err;
        // Exactly one newline: the refusal is a single line, without the help text after it.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir.path / "R.DAT"));
    }
}

TEST(SampleTool, HelpAndVersionSucceed) {
    TempDir dir;
    RunResult help = RunProgram(kSample, {"--help"}, dir.path);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--bytes-per-flight"), std::string::npos);
    EXPECT_EQ(RunProgram(kSample, {"-V"}, dir.path).status, 0);
}

}  // namespace
}  // namespace tarvex

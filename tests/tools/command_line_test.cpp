// What each program says to a command line it cannot carry out: one line on standard error that
// names the option or the file and the reason, nothing on standard output, and its status.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "report/report_page.h"
#include "tools/run_program.h"

namespace tarvex {
namespace {

using testing::Lines;
using testing::ReadFile;
using testing::RunPrepared;
using testing::RunProgram;
using testing::RunResult;
using testing::TempDir;

const std::string kTarvex = TARVEX_PATH;
const std::string kConvert = TARVEX_CONVERT_PATH;
const std::string kReport = TARVEX_REPORT_PATH;
const std::string kSample = TARVEX_SAMPLE_PATH;
const std::string kSimulator = TARVEX_MONITOR_SIM_PATH;

// A small data file of two flights, in a folder of its own.
struct Folder {
    TempDir dir;
    Folder() {
        const RunResult made = RunProgram(kSample, {"-n", "2", "-o", "s.DAT"}, dir.path);
        EXPECT_EQ(made.status, 0) << made.err;
    }
};

TEST(CommandLine, EveryRefusalIsOneLineNamingWhatAndWhy) {
    Folder folder;
    struct Case {
        const std::string& program;
        std::vector<std::string> args;
        int status;
        const char* said;
    };
    const Case cases[] = {
        {kConvert, {"-"}, 2, "tarvex-convert: -: standard input is not read"},
        // Standard input is /dev/null here: a device, refused once, before any row is printed.
        {kConvert, {"/dev/stdin"}, 2, "tarvex-convert: /dev/stdin: is not a file: a pipe or"},
        {kConvert, {"nothere.DAT"}, 2, "nothere.DAT: cannot be opened: No such file or directory"},
        {kConvert, {"."}, 2, "tarvex-convert: .: is not a file: it is a directory"},
        {kConvert, {"-o", "csv", "s.DAT"}, 2, "--output-dir csv: No such file or directory"},
        {kConvert, {"--jobs", "2x", "s.DAT"}, 2, "invalid number for --jobs: '2x'"},
        {kReport, {"-"}, 2, "tarvex-report: -: standard input is not read"},
        {kReport, {"/dev/stdin"}, 2, "tarvex-report: /dev/stdin: is not a file: a pipe or"},
        {kReport, {"nothere.DAT"}, 2, "nothere.DAT: cannot be opened: No such file or directory"},
        {kReport, {"s.DAT", "nothere.DAT"}, 2, "nothere.DAT: cannot be opened: No such file"},
        {kTarvex, {"-x"}, 2, "tarvex: unknown option: -x (see tarvex --help)"},
        {kTarvex, {"--helpme"}, 2, "tarvex: unknown option: --helpme"},
        {kTarvex, {"s.DAT"}, 2, "tarvex: unexpected argument: s.DAT"},
        {kSimulator, {"--bogus", "-d", "/dev/null", "s.DAT"}, 2, "unknown option: --bogus"},
        {kSimulator,
         {"--baud", "19200xyz", "-d", "/dev/null", "s.DAT"},
         2,
         "invalid number for --baud: '19200xyz'"},
        {kSimulator, {"--baud", "4800", "-d", "/dev/null", "s.DAT"}, 2, "--baud is 9600 or 19200"},
        {kSimulator,
         {"--linger", "abc", "-d", "/dev/null", "s.DAT"},
         2,
         "invalid number for --linger: 'abc'"},
        {kSimulator,
         {"--pause-seconds", "-1", "-d", "/dev/null", "s.DAT"},
         2,
         "--pause-seconds is 0 or more"},
        {kSimulator,
         {"--disconnect-at", "10k", "-d", "/dev/null", "s.DAT"},
         2,
         "invalid number for --disconnect-at: '10k'"},
        {kSimulator, {"s.DAT"}, 2, "give exactly one of --device and --create-pty"},
        {kSimulator,
         {"-d", "/dev/null", "nothere.DAT"},
         1,
         "nothere.DAT: cannot be read: No such file or directory"},
        {kSimulator, {"-d", "/dev/null", "."}, 1, ".: cannot be read: Is a directory"},
    };
    for (const Case& c : cases) {
        std::string shown = c.program.substr(c.program.rfind('/') + 1);
        for (const std::string& a : c.args) shown += " " + a;
        SCOPED_TRACE(shown);
        const RunResult run = RunProgram(c.program, c.args, folder.dir.path);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Lines(run.err).size(), 1U) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
    // Nothing was made beside the data file: no page, no CSV file, no file named "-".
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.dir.path),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(CommandLine, EveryProgramAnswersHelpAndVersion) {
    TempDir dir;
    for (const std::string& program : {kTarvex, kConvert, kReport, kSample, kSimulator}) {
        const std::string name = program.substr(program.rfind('/') + 1);
        for (const char* option : {"-h", "--help", "-V", "--version"}) {
            SCOPED_TRACE(name + " " + option);
            const RunResult run = RunProgram(program, {option}, dir.path);
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.err, "");
            const bool help = std::string(option).find('h') != std::string::npos;
            EXPECT_EQ(run.out.rfind(help ? "Usage: " + name : name + " ", 0), 0U) << run.out;
            if (help) EXPECT_NE(run.out.find("--version"), std::string::npos) << run.out;
            if (!help) EXPECT_EQ(Lines(run.out).size(), 1U) << run.out;
        }
    }
}

TEST(CommandLine, HelpAndVersionIntoAFullOrClosedOutputFail) {
    TempDir dir;
    for (const std::string& program : {kTarvex, kConvert, kReport, kSample, kSimulator}) {
        const std::string name = program.substr(program.rfind('/') + 1);
        for (const char* option : {"--help", "-V"}) {
            SCOPED_TRACE(name + " " + option);
            RunResult run = RunPrepared(program, {option}, dir.path, testing::OutputToFull);
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.err, name + ": standard output: No space left on device\n");
            run = RunPrepared(program, {option}, dir.path, testing::OutputToClosedPipe);
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.err, name + ": standard output: Broken pipe\n");
        }
    }
}

TEST(CommandLine, TheReportsHelpSaysHowManyLastFlightsAreCharted) {
    TempDir dir;
    const RunResult help = RunProgram(kReport, {"--help"}, dir.path);
    const std::string charted =
        "the last " + std::to_string(report::PageOptions{}.lastCharted) + " of each data file";
    EXPECT_NE(help.out.find(charted), std::string::npos) << help.out;
}

// "-" is standard output where one whole file is written, and the simulator's standard input.
TEST(CommandLine, DashStandsForStandardOutputOrInput) {
    Folder folder;
    const std::filesystem::path& dir = folder.dir.path;
    const RunResult printed = RunProgram(kReport, {"-o", "-", "s.DAT"}, dir);
    EXPECT_EQ(printed.status, 0) << printed.err;
    EXPECT_NE(printed.err.find("wrote standard output"), std::string::npos) << printed.err;
    const RunResult written = RunProgram(kReport, {"-q", "-o", "page.html", "s.DAT"}, dir);
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_FALSE(printed.out.empty());
    EXPECT_EQ(printed.out, ReadFile(dir / "page.html"));

    const RunResult sample = RunProgram(kSample, {"-n", "2", "-o", "-"}, dir);
    EXPECT_EQ(sample.status, 0) << sample.err;
    EXPECT_EQ(sample.out, ReadFile(dir / "s.DAT"));

    testing::WriteFile(dir / "line", "");
    const RunResult sent = RunProgram(kSimulator, {"-d", "line", "--burst", "--linger", "0", "-"},
                                      dir, (dir / "s.DAT").string());
    EXPECT_EQ(sent.status, 0) << sent.err;
    EXPECT_EQ(ReadFile(dir / "line"), ReadFile(dir / "s.DAT"));
    EXPECT_FALSE(std::filesystem::exists(dir / "-"));
}

}  // namespace
}  // namespace tarvex

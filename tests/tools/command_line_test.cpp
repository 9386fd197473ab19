// What each program says to a command line it cannot carry out: one line on standard error that
// names the option or the file and the reason, nothing on standard output, and its status.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "report/report_page.h"
#include "run_program.h"
#include "tools/tarvex_run.h"

namespace tarvex {
namespace {

using testing::Lines;
using testing::ReadFile;
using testing::RunProgram;
using testing::RunResult;
using testing::TempDir;

// The paths come from the build as macros, so the tests start the programs that were built along
// with them.
const std::string kTarvex = TARVEX_PATH;
const std::string kConvert = TARVEX_CONVERT_PATH;
const std::string kReport = TARVEX_REPORT_PATH;
const std::string kSample = TARVEX_SAMPLE_PATH;
const std::string kSimulator = TARVEX_MONITOR_SIM_PATH;

// A small data file of two flights, in a folder of its own.
struct Folder {
    TempDir dir;
    // A failure is noted with EXPECT because googletest's ASSERT macros return from the function,
    // which a constructor does not allow. The sample becomes s.DAT, the only entry in the folder.
    Folder() {
        const RunResult made = RunProgram(kSample, {"-n", "2", "-o", "s.DAT"}, dir.path);
        EXPECT_EQ(made.status, 0) << made.err;
    }
};

TEST(CommandLine, EveryRefusalIsOneLineNamingWhatAndWhy) {
    Folder folder;
    struct Case {
        // A reference is enough because the path constants above outlive the table.
        const std::string& program;
        std::vector<std::string> args;
        int status;
        const char* said;
    };
    // Status 2 answers a command line or input that is refused. The simulator gives 1 when the
    // command line is in order but its data file cannot be read, as the last two cases show.
    const Case cases[] = {
        {kConvert, {"-"}, 2, "tarvex-convert: -: standard input is not read"},
        // Standard input is /dev/null here: a device, refused once, before any row is printed.
        {kConvert, {"/dev/stdin"}, 2, "tarvex-convert: /dev/stdin: is not a file: a pipe or"},
        {kConvert, {"nothere.DAT"}, 2, "nothere.DAT: cannot be opened: No such file or directory"},
        {kConvert, {"."}, 2, "tarvex-convert: .: is not a file: it is a directory"},
        {kConvert, {"-o", "csv", "s.DAT"}, 2, "--output-dir csv: No such file or directory"},
        {kConvert, {"-o", "s.DAT", "s.DAT"}, 2, "--output-dir s.DAT: is not a folder"},
        {kConvert, {"--jobs", "2x", "s.DAT"}, 2, "invalid number for --jobs: '2x'"},
        // An empty name is no name: not the current folder, not "no file".
        {kConvert, {"--output-dir", "", "s.DAT"}, 2, "--output-dir needs a folder name"},
        {kReport, {"-o", "", "s.DAT"}, 2, "tarvex-report: --output needs a file name"},
        {kReport, {"--table", "", "s.DAT"}, 2, "tarvex-report: --table needs a file name"},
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
        // Only the name after the last slash is shown with the arguments, so a failure reads like
        // the command that was typed.
        std::string shown = c.program.substr(c.program.rfind('/') + 1);
        for (const std::string& a : c.args) shown += " " + a;
        SCOPED_TRACE(shown);
        // The folder is the program's working directory. That is why s.DAT is found by its bare
        // name and any file made by mistake would land where the count at the end sees it.
        const RunResult run = RunProgram(c.program, c.args, folder.dir.path);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Lines(run.err).size(), 1U) << run.err;
        // The expected text is only a part of the line: some entries leave out the program's name,
        // others the end of the reason. The line count above makes sure nothing else was said.
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
    // Nothing was made beside the data file: no page, no CSV file, no file named "-".
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.dir.path),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(CommandLine, EveryProgramAnswersHelpAndVersion) {
    TempDir dir;
    // Every program gets all four spellings, which makes 20 runs, each with status 0 and an empty
    // standard error.
    for (const std::string& program : {kTarvex, kConvert, kReport, kSample, kSimulator}) {
        const std::string name = program.substr(program.rfind('/') + 1);
        for (const char* option : {"-h", "--help", "-V", "--version"}) {
            SCOPED_TRACE(name + " " + option);
            const RunResult run = RunProgram(program, {option}, dir.path);
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.err, "");
            // Of the four options only "-h" and "--help" contain an h, so this tells the help
            // cases from the version cases.
            const bool help = std::string(option).find('h') != std::string::npos;
            // Searching backwards from position 0 can match only at the very start, so this asks
            // whether the output begins with the text. For -V that is the program's name and a
            // blank.
            EXPECT_EQ(run.out.rfind(help ? "Usage: " + name : name + " ", 0), 0U) << run.out;
            if (help) {
                EXPECT_NE(run.out.find("--version"), std::string::npos) << run.out;
            } else {
                EXPECT_EQ(Lines(run.out).size(), 1U) << run.out;
            }
        }
    }
}

// An answer that standard output cannot take is a failure: one line says why, status 2.
TEST(CommandLine, AnAnswerStandardOutputCannotTakeIsAFailure) {
    TempDir dir;
    // Linux's /dev/full can be opened like any file, but each write to it fails with "No space
    // left on device".
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    int pipeEnds[2];
    // The read end is closed before any program is started, so the pipe has no reader and writing
    // to it fails. By default such a write also raises SIGPIPE, which ends the process: the
    // expected status and message require that the program is not ended that way. Close-on-exec
    // keeps the spare descriptors out of the programs started below.
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    ::close(pipeEnds[0]);
    const int closedPipe = pipeEnds[1];
    struct Case {
        std::string program;
        const char* option;
        int output;
        const char* reason;
    };
    std::vector<Case> cases = {
        {kTarvex, "--list-ports", full, "No space left on device"},
        {kTarvex, "--list-ports", closedPipe, "Broken pipe"},
    };
    // Five programs, two options and two outputs add 20 cases to the two above.
    for (const std::string& program : {kTarvex, kConvert, kReport, kSample, kSimulator}) {
        for (const char* option : {"--help", "-V"}) {
            cases.push_back({program, option, full, "No space left on device"});
            cases.push_back({program, option, closedPipe, "Broken pipe"});
        }
    }
    for (const Case& c : cases) {
        const std::string name = c.program.substr(c.program.rfind('/') + 1);
        SCOPED_TRACE(name + " " + c.option + " into " + c.reason);
        // The last two arguments are the program's standard input and the descriptor it gets as
        // standard output. Its standard error is still collected.
        const RunResult run = RunProgram(c.program, {c.option}, dir.path, "/dev/null", c.output);
        EXPECT_EQ(run.status, 2);
        // The whole of standard error is compared, so a second line or a partial answer there
        // fails the test.
        EXPECT_EQ(run.err, name + ": standard output: " + c.reason + "\n");
    }
    ::close(full);
    ::close(closedPipe);
}

// The message that ended tarvex is written again on leaving; a run that went well but could not
// say so is no success, while a failed run keeps the status that says how it ended.
TEST(TarvexEnd, ALastMessageThatCannotBeWrittenIsAFailure) {
    TempDir dir;
    const std::filesystem::path said = dir.path / "err";
    struct Case {
        Outcome outcome;
        int status;
    };
    // A good end, 0, becomes 2 when its message cannot be written. A failed run with 1 stays 1,
    // although its message is lost in the same way.
    const Case cases[] = {{{0, "End of Program"}, 2}, {{1, "Disk full"}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outcome.lastMessage);
        // The child inherits a copy of any text still buffered. Writing it out before the fork
        // keeps the child from printing it a second time.
        std::fflush(nullptr);
        // The outcome is shown in a child process because its standard output and error are
        // replaced. The test's own output stays as it is.
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int full = ::open("/dev/full", O_WRONLY);
            // Truncating the file for each case makes the later comparison see only that case's
            // line.
            const int err = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // 127 differs from both expected statuses, so a failed preparation cannot pass for a
            // result of the function under test.
            if (full < 0 || err < 0 || ::dup2(full, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
            ::_exit(ShowOutcome(c.outcome));
        }
        int wstatus = 0;
        // Waiting until the child has ended also makes sure that its error file is complete before
        // it is read.
        ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
        ASSERT_TRUE(WIFEXITED(wstatus));
        EXPECT_EQ(WEXITSTATUS(wstatus), c.status);
        EXPECT_EQ(ReadFile(said), "tarvex: standard output: No space left on device\n");
    }
}

TEST(CommandLine, TheReportsHelpSaysHowManyLastFlightsAreCharted) {
    TempDir dir;
    const RunResult help = RunProgram(kReport, {"--help"}, dir.path);
    // The numbers come from the default options themselves, so changing a default without changing
    // the help text fails here.
    const report::PageOptions options;
    // The comma closes the number: with a default of 10, a help text saying "the last 100," would
    // not match.
    const std::string charted = "the last " + std::to_string(options.lastCharted) + ",";
    const std::string notable = "the " + std::to_string(options.notableCharted) + " most recent";
    EXPECT_NE(help.out.find(charted), std::string::npos) << help.out;
    EXPECT_NE(help.out.find(notable), std::string::npos) << help.out;
}

// "-" is standard output where one whole file is written, and the simulator's standard input.
TEST(CommandLine, DashStandsForStandardOutputOrInput) {
    Folder folder;
    const std::filesystem::path& dir = folder.dir.path;
    // Without -q the report says where it wrote. That message has to go to standard error, or it
    // would end up inside the printed page.
    const RunResult printed = RunProgram(kReport, {"-o", "-", "s.DAT"}, dir);
    EXPECT_EQ(printed.status, 0) << printed.err;
    EXPECT_NE(printed.err.find("wrote standard output"), std::string::npos) << printed.err;
    const RunResult written = RunProgram(kReport, {"-q", "-o", "page.html", "s.DAT"}, dir);
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_FALSE(printed.out.empty());
    // The two runs must give the same bytes, so the page may not depend on where it is written.
    // The check before it keeps two empty results from counting as equal.
    EXPECT_EQ(printed.out, ReadFile(dir / "page.html"));

    // The same count of 2 that made s.DAT is asked for again, so the printed data must equal that
    // file byte for byte.
    const RunResult sample = RunProgram(kSample, {"-n", "2", "-o", "-"}, dir);
    EXPECT_EQ(sample.status, 0) << sample.err;
    EXPECT_EQ(sample.out, ReadFile(dir / "s.DAT"));

    // An empty ordinary file takes the place of the serial device, so the bytes sent can be read
    // back afterwards.
    testing::WriteFile(dir / "line", "");
    // The final "-" makes the simulator read standard input, which is s.DAT here, passed with its
    // full path as the fourth argument of the call.
    const RunResult sent = RunProgram(kSimulator, {"-d", "line", "--burst", "--linger", "0", "-"},
                                      dir, (dir / "s.DAT").string());
    EXPECT_EQ(sent.status, 0) << sent.err;
    EXPECT_EQ(ReadFile(dir / "line"), ReadFile(dir / "s.DAT"));
    // Had any of the three programs taken "-" as a name for output, a file called that would now
    // be in the folder.
    EXPECT_FALSE(std::filesystem::exists(dir / "-"));
}

}  // namespace
}  // namespace tarvex

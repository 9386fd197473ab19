// The report as a user runs it: the built program on generated files in a folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "generator/data_file_generator.h"
#include "run_program.h"

namespace tarvex {
namespace {

namespace fs = std::filesystem;
using testing::Lines;
using testing::ReadFile;
using testing::RunProgram;
using testing::RunResult;
using testing::TempDir;
using testing::WriteFile;

const std::string kReport = TARVEX_REPORT_PATH;
const std::string kConvert = TARVEX_CONVERT_PATH;

std::string SampleFile(int flights) {
    sample::GeneratorOptions options;
    options.flights = flights;
    options.bytesPerFlight = 3000;
    return sample::GenerateDataFile(options);
}

std::vector<std::string> FilesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

const std::string kSample = TARVEX_SAMPLE_PATH;

// The cruise trend notes of a page: the items of its list of trends.
std::vector<std::string> TrendNotes(const std::string& page) {
    std::vector<std::string> notes;
    const std::size_t list = page.find("<ul class=\"trends\">");
    if (list == std::string::npos) return notes;
    const std::size_t end = page.find("</ul>", list);
    for (std::size_t at = page.find("<li>", list); at < end; at = page.find("<li>", at + 1)) {
        notes.push_back(page.substr(at + 4, page.find("</li>", at) - at - 4));
    }
    return notes;
}

// The rate in a note "... rising 1.0 °F a flight ...", signed by its direction.
double RateOf(const std::string& note) {
    for (const char* way : {" rising ", " falling "}) {
        const std::size_t at = note.find(way);
        if (at == std::string::npos) continue;
        const double rate = std::stod(note.substr(at + std::string(way).size()));
        return way[1] == 'r' ? rate : -rate;
    }
    return 0;
}

// Two files of one aircraft made by tarvex-sample, the second going on from the first's flight
// numbers and months later: the drifts asked for are noted on their cylinder and the oil
// pressure, and nowhere else; without them nothing is noted.
TEST(Report, TheDriftsTarvexSampleWasAskedForAreTheTrendsNoted) {
    TempDir dir;
    const std::vector<std::string> drifts = {"--trend", "3:1.0", "--oil-pressure-trend", "-0.3"};
    auto make = [&](const std::string& name, const std::vector<std::string>& more) {
        std::vector<std::string> args = {"-n", "12", "-b", "6000", "-o", name};
        args.insert(args.end(), more.begin(), more.end());
        const RunResult run = RunProgram(kSample, args, dir.path);
        ASSERT_EQ(run.status, 0) << run.err;
    };
    std::vector<std::string> first = drifts, second = drifts;
    first.insert(first.end(), {"--date", "2024-01-05"});
    second.insert(second.end(), {"--first-flight", "13", "--first-date", "2024-03-01"});
    make("R1.DAT", first);
    make("R2.DAT", second);
    make("P1.DAT", {"--date", "2024-01-05"});
    make("P2.DAT", {"--first-flight", "13", "--date", "2024-03-01"});
    const RunResult drifting = RunProgram(kReport, {"-q", "-o", "-", "R1.DAT", "R2.DAT"}, dir.path);
    ASSERT_EQ(drifting.status, 0) << drifting.err;
    const std::vector<std::string> notes = TrendNotes(drifting.out);
    ASSERT_EQ(notes.size(), 2U) << drifting.out.substr(drifting.out.find("Cruise trends"), 900);
    EXPECT_EQ(notes[0].rfind("cyl 3 cruise CHT rising ", 0), 0U) << notes[0];
    EXPECT_NEAR(RateOf(notes[0]), 1.0, 0.25) << notes[0];
    EXPECT_EQ(notes[1].rfind("cruise oil pressure falling ", 0), 0U) << notes[1];
    EXPECT_NEAR(RateOf(notes[1]), -0.3, 0.08) << notes[1];

    const RunResult plain = RunProgram(kReport, {"-q", "-o", "-", "P1.DAT", "P2.DAT"}, dir.path);
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_TRUE(TrendNotes(plain.out).empty());
    EXPECT_NE(plain.out.find("No cruise value drifts beyond that."), std::string::npos);
}

// --force replaces the page and the table once each is whole; a run that fails leaves the old
// files as they were and nothing beside them; without it an existing file is kept.
TEST(Report, ForceReplacesThePageAndTheTableOnlyOnceTheyAreWhole) {
    TempDir dir;
    WriteFile(dir.path / "s.DAT", SampleFile(3));
    WriteFile(dir.path / "other.DAT", "not a data file\n");
    const RunResult fresh =
        RunProgram(kReport, {"-q", "-o", "new.html", "--table", "new.csv", "s.DAT"}, dir.path);
    ASSERT_EQ(fresh.status, 0) << fresh.err;
    WriteFile(dir.path / "p.html", "old page");
    WriteFile(dir.path / "t.csv", "old table");
    const std::vector<std::string> before = FilesIn(dir.path);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* says;
        const char* page;  // what p.html holds after
    };
    const std::vector<Case> cases = {
        {"kept",
         {"-o", "p.html", "--table", "t.csv", "s.DAT"},
         2,
         "p.html: exists already",
         "old page"},
        {"the table kept",
         {"-o", "q.html", "--table", "t.csv", "s.DAT"},
         2,
         "t.csv: exists already",
         "old page"},
        {"a failed run",
         {"-f", "-o", "p.html", "--table", "t.csv", "other.DAT"},
         2,
         "other.DAT: not a data file",
         "old page"},
        {"replaced", {"--force", "-o", "p.html", "--table", "t.csv", "s.DAT"}, 0, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "-q");
        const RunResult run = RunProgram(kReport, args, dir.path);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(FilesIn(dir.path), before);
        if (c.page != nullptr) {
            EXPECT_EQ(ReadFile(dir.path / "p.html"), c.page);
            EXPECT_EQ(ReadFile(dir.path / "t.csv"), "old table");
        } else {
            EXPECT_EQ(ReadFile(dir.path / "p.html"), ReadFile(dir.path / "new.html"));
            EXPECT_EQ(ReadFile(dir.path / "t.csv"), ReadFile(dir.path / "new.csv"));
        }
    }
    // A folder of the name is no file to replace: refused before any work.
    fs::create_directory(dir.path / "folder.html");
    const RunResult folder = RunProgram(kReport, {"-f", "-o", "folder.html", "s.DAT"}, dir.path);
    EXPECT_EQ(folder.status, 2);
    EXPECT_NE(folder.err.find("folder.html: is not a file"), std::string::npos) << folder.err;
    EXPECT_TRUE(fs::is_empty(dir.path / "folder.html"));
}

// A page on standard output keeps its charts in the temporary folder while it is made: the
// data file's folder need not take a file (here every name the page would use there is taken).
TEST(Report, APageOnStandardOutputNeedsNoRoomBesideTheDataFile) {
    TempDir dir;
    WriteFile(dir.path / "s.DAT", SampleFile(2));
    for (int n = 0; n < 100; ++n) {
        WriteFile(dir.path / ("s.html.sections" + std::to_string(n) + ".tmp"), "taken");
    }
    const std::vector<std::string> before = FilesIn(dir.path);
    const RunResult run = RunProgram(kReport, {"-q", "-o", "-", "s.DAT"}, dir.path);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("<!DOCTYPE html>", 0), 0U);
    EXPECT_EQ(FilesIn(dir.path), before);
}

// With fewer file handles than workers, the workers share the data file's: the page is the
// one a run without the limit writes.
TEST(Report, FewFileHandlesStillGiveTheWholePage) {
    if (TARVEX_SANITIZED) GTEST_SKIP() << "the sanitizers' checks need file handles themselves";
    TempDir dir;
    WriteFile(dir.path / "s.DAT", SampleFile(30));
    const RunResult plain = RunProgram(kReport, {"-q", "-o", "-", "s.DAT"}, dir.path);
    ASSERT_EQ(plain.status, 0) << plain.err;
    // Standard input, output and error, the data file, the sections file and the one read
    // back: the workers have none of their own.
    const RunResult few =
        RunProgram(kReport, {"-q", "-o", "-", "s.DAT"}, dir.path, "/dev/null", -1, [] {
            for (int fd = 3; fd < 1024; ++fd) ::close(fd);
            const rlimit limit{6, 6};
            ::setrlimit(RLIMIT_NOFILE, &limit);
        });
    EXPECT_EQ(few.status, 0) << few.err;
    EXPECT_EQ(few.out, plain.out);
}

// After a reader that has gone, both programs end alike: status 2 and one line that names
// standard output; the files stay whole (the converter's CSV files, the report's named page)
// or are not left at all (a page printed).
TEST(Report, AClosedStandardOutputEndsTheReportAsTheConverter) {
    TempDir dir;
    WriteFile(dir.path / "s.DAT", SampleFile(3));
    fs::create_directory(dir.path / "csv");
    struct Case {
        const std::string& program;
        std::vector<std::string> args;
        std::vector<std::string> files;  // in the folder after
    };
    const std::vector<Case> cases = {
        {kReport, {"-o", "-", "s.DAT"}, {"csv", "s.DAT"}},
        {kReport, {"-o", "p.html", "s.DAT"}, {"csv", "p.html", "s.DAT"}},
        {kConvert, {"-o", "csv", "s.DAT"}, {"csv", "p.html", "s.DAT"}},
    };
    for (const Case& c : cases) {
        const std::string name = c.program.substr(c.program.rfind('/') + 1);
        SCOPED_TRACE(name + " " + c.args[1]);
        const RunResult run = testing::RunWithClosedOutput(c.program, c.args, dir.path);
        EXPECT_EQ(run.status, 2);
        const std::vector<std::string> lines = Lines(run.err);
        ASSERT_EQ(lines.size(), 1U) << run.err;
        EXPECT_EQ(lines[0].rfind(name + ": standard output: Broken pipe", 0), 0U) << run.err;
        EXPECT_EQ(FilesIn(dir.path), c.files);
    }
    const RunResult again = RunProgram(kReport, {"-q", "-o", "-", "s.DAT"}, dir.path);
    EXPECT_EQ(ReadFile(dir.path / "p.html"), again.out);
    EXPECT_EQ(FilesIn(dir.path / "csv").size(), 3U);
}

// Help and version that cannot be written are a failure too, in both programs.
TEST(Report, HelpAndVersionIntoAFullDeviceFail) {
    TempDir dir;
    for (const std::string& program : {kReport, kConvert}) {
        const std::string name = program.substr(program.rfind('/') + 1);
        for (const char* option : {"--help", "-V"}) {
            SCOPED_TRACE(name + " " + option);
            const RunResult run = RunProgram(program, {option}, dir.path, "/dev/null", -1, [] {
                const int full = ::open("/dev/full", O_WRONLY);
                if (full >= 0) ::dup2(full, 1);
            });
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(Lines(run.err), std::vector<std::string>{
                                          name + ": standard output: No space left on device"});
        }
    }
}

}  // namespace
}  // namespace tarvex

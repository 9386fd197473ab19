// The batch converter as a user runs it: the built program on generated files in a folder.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>

#include <algorithm>
#include <functional>
#include <map>

#include "conversion/decompress_driver.h"
#include "data_file_walk.h"
#include "decoding/name_suffix.h"
#include "generator/data_file_generator.h"
#include "generator/flight_encoder.h"
#include "platform/console_stream.h"
#include "run_program.h"
#include "support/test_decompress.h"

namespace tarvex {
namespace {

namespace fs = std::filesystem;
using testing::Lines;
using testing::ReadFile;
using testing::RunProgram;
using testing::RunResult;
using testing::TempDir;
using testing::WriteFile;

const std::string kConvert = TARVEX_CONVERT_PATH;
const std::string kDataName = "R030315.DAT";

// The default seed makes the bytes the same on every call with the same count, so a test may build
// the file again instead of keeping it and still compare the results.
std::string SampleFile(int flights = 3) {
    sample::GeneratorOptions options;
    options.flights = flights;
    options.bytesPerFlight = 3000;
    return sample::GenerateDataFile(options);
}

// What the interactive program shows and writes for the same file: the rows with a line end
// (titles left out) and the CSV files without their first line, which holds today's date.
struct Interactive {
    std::vector<std::string> rows;
    std::map<std::string, std::string> csvAfterDateLine;
};

// The text must hold a CR LF: the search result is used without a check.
std::string AfterFirstLine(const std::string& text) {
    return text.substr(text.find("\r\n") + 2);
}

Interactive RunInteractive(const std::string& dataFile) {
    testing::DecompressPlatform t;
    t.files.files[kDataName] = dataFile;
    // Pressed once the fuel line's pause is over: a key typed during it is dropped.
    t.console.PushKey(13, 60'000);
    t.DeCompress(kDataName);
    Interactive seen;
    for (const auto& row : t.console.lineLog) {
        if (row.rfind("\xCD\xCDTarvex", 0) != 0) seen.rows.push_back(RowAsUtf8(row));
    }
    for (const auto& [name, content] : t.files.files) {
        if (name != kDataName) seen.csvAfterDateLine[name] = AfterFirstLine(content);
    }
    return seen;
}

std::vector<std::string> CsvFilesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() == ".CSV") names.push_back(entry.path().filename());
    }
    // A directory is listed in no set order, so the names are sorted to be comparable with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Convert, PrintsTheProgramsRowsAndWritesItsCsvFiles) {
    TempDir dir;
    const std::string data = SampleFile();
    WriteFile(dir.path / kDataName, data);
    const RunResult run = RunProgram(kConvert, {kDataName}, dir.path);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    // The screen's rows but its key prompt: nobody is there to press a key.
    Interactive expected = RunInteractive(data);
    // Checked before it is removed, so that a change in the last row shows up here and not as a
    // puzzling difference in the whole output.
    ASSERT_EQ(expected.rows.back(), "Press any key to continue");
    expected.rows.pop_back();
    EXPECT_EQ(Lines(run.out), expected.rows);
    ASSERT_EQ(CsvFilesIn(dir.path),
              (std::vector<std::string>{"F00001.CSV", "F00002.CSV", "F00003.CSV"}));
    for (const auto& [name, content] : expected.csvAfterDateLine) {
        EXPECT_EQ(AfterFirstLine(ReadFile(dir.path / name)), content) << name;
    }
}

TEST(Convert, SeveralFilesInOneRunNeverOverwriteAnOutputFile) {
    TempDir dir;
    // Both files hold the same flight numbers, so each flight of the second file finds its plain
    // name taken and goes to the name with an A: flight 1 to F00001.CSV and then F00001A.CSV.
    WriteFile(dir.path / "A.DAT", SampleFile(2));
    WriteFile(dir.path / "B.DAT", SampleFile(2));
    const RunResult run = RunProgram(kConvert, {"A.DAT", "B.DAT"}, dir.path);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(CsvFilesIn(dir.path),
              (std::vector<std::string>{"F00001.CSV", "F00001A.CSV", "F00002.CSV", "F00002A.CSV"}));
    // Each file's rows follow a row that names it.
    const std::vector<std::string> lines = Lines(run.out);
    const std::size_t perFile = RunInteractive(SampleFile(2)).rows.size();  // less the prompt, +1
    // The sizes match because each file loses one row, the key prompt, and gains one, the row with
    // its name. The second file's rows therefore start at index perFile.
    ASSERT_EQ(lines.size(), 2 * perFile);
    EXPECT_EQ(lines[0], "Data file: A.DAT");
    EXPECT_EQ(lines[perFile], "Data file: B.DAT");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Data file: A.DAT"), 1);
}

// Offset of the check byte of record `index` (from 0) of the first flight.
std::size_t RecordCheckByte(const std::string& data, std::size_t index = 0) {
    // The blocks start right behind the "L" line, and 15 bytes of flight header come before the
    // first record. Adding the lengths of records 0 to index gives the offset behind the wanted
    // record, whose last byte is the check byte. With a first record of 4 bytes and index 0 the
    // result is blockStart + 15 + 4 - 1, or blockStart + 18.
    std::size_t blockStart = data.find('\n', data.find("$L,")) + 1;
    const auto walked = testing::WalkDataFile(data);
    std::size_t end = blockStart + 15;
    for (std::size_t r = 0; r <= index; ++r) {
        end += testing::RecordLength(walked.flights.at(0).records.at(r));
    }
    return end - 1;
}

// A text the screen wraps at column 80 is one row: the record check message behind a
// progress row can be found with grep.
TEST(Convert, AMessageBehindTheProgressRowIsPrintedWhole) {
    TempDir dir;
    std::string data = SampleFile();
    // Behind the first record the message fits the row; from the second on it runs past it.
    data[RecordCheckByte(data, 1)] ^= 0x01;
    WriteFile(dir.path / kDataName, data);
    const RunResult run = RunProgram(kConvert, {kDataName}, dir.path);
    const std::vector<std::string> lines = Lines(run.out);
    const auto row = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("ERROR - Bad Record") != std::string::npos;
    });
    ASSERT_NE(row, lines.end()) << run.out;
    EXPECT_EQ(row->rfind("Flt# 1 -    F00001.CSV", 0), 0U) << *row;
    // More than 80 characters proves that the text went past the screen's width, so the row was
    // joined and did not merely fit.
    EXPECT_GT(row->size(), 80U);
    // The message has 22 characters, so this compares the row's whole end with it.
    EXPECT_EQ(row->substr(row->size() - 22), "ERROR - Bad Record CRC");
}

// One way for a run to end badly. prepare is called inside the test with that test's own folder,
// writes what the case needs there and returns the command line.
struct StatusCase {
    const char* name;
    std::function<std::vector<std::string>(const fs::path& dir)> prepare;  // gives the args
    // 1 stands for a data file that was read but has faults in it, 2 for arguments, files or
    // folders the run could not work with.
    int status;
    const char* outContains;
};

const std::vector<StatusCase> kStatusCases = {
    {"badRecordCheckByte",
     [](const fs::path& dir) {
         std::string data = SampleFile();
         // Changing one bit of the check byte makes the XOR over the record nonzero but leaves
         // every length alone, so the records behind it are still found where they belong.
         data[RecordCheckByte(data)] ^= 0x01;
         WriteFile(dir / kDataName, data);
         return std::vector<std::string>{kDataName};
     },
     1, "ERROR - Bad Record CRC"},
    {"fileCutInsideAFlight",
     [](const fs::path& dir) {
         std::string data = SampleFile();
         // A generated flight of this size is at least 2744 bytes long, so taking 1000 bytes off
         // the end removes the closing line and part of flight 3, while flights 1 and 2 stay
         // whole.
         WriteFile(dir / kDataName, data.substr(0, data.size() - 1000));
         return std::vector<std::string>{kDataName};
     },
     1, "Flt# 3"},
    {"missingFile",
     [](const fs::path& dir) {
         WriteFile(dir / kDataName, SampleFile());
         // The absent file is named first: finding "Flt# 3" in the output shows that the run goes
         // on to the next file, and the status still tells of the first.
         return std::vector<std::string>{"R999999.DAT", kDataName};
     },
     2, "Flt# 3"},
    {"folderGivenAsFile",
     [](const fs::path& dir) {
         fs::create_directory(dir / "sub.DAT");
         return std::vector<std::string>{"sub.DAT"};
     },
     2, ""},
    // Reading it fails (address 0 of the process is not mapped): the program's own end.
    {"readFailure", [](const fs::path&) { return std::vector<std::string>{"/proc/self/mem"}; }, 2,
     "Disk media error -Program Interrupted"},
    {"unknownOption",
     [](const fs::path&) {
         return std::vector<std::string>{"--bogus", "x"};
     },
     2, ""},
    {"noDataFile", [](const fs::path&) { return std::vector<std::string>{}; }, 2, ""},
    {"missingOutputFolder",
     [](const fs::path& dir) {
         WriteFile(dir / kDataName, SampleFile());
         return std::vector<std::string>{"--output-dir", "nowhere", kDataName};
     },
     2, ""},
};

// GoogleTest finds this function through the namespace of StatusCase, so it has to stay there.
// Without it a failed case would be shown as a dump of bytes.
void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.name;
}

class ConvertStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(ConvertStatus, TellsWhatWentWrongInItsExitStatusAndOneLine) {
    TempDir dir;
    const StatusCase& c = GetParam();
    const RunResult run = RunProgram(kConvert, c.prepare(dir.path), dir.path);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.out.find(c.outContains), std::string::npos) << run.out;
    const auto errLines = Lines(run.err);
    // Stops the test unless there is exactly one line, as the next check reads element 0.
    ASSERT_EQ(errLines.size(), 1U) << run.err;
    EXPECT_EQ(errLines[0].rfind("tarvex-convert: ", 0), 0U) << run.err;
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ConvertStatus, ::testing::ValuesIn(kStatusCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(Convert, OutputFolderTakesTheCsvFilesOfRelativelyNamedDataFiles) {
    TempDir dir;
    fs::create_directory(dir.path / "data");
    fs::create_directory(dir.path / "out");
    WriteFile(dir.path / "data" / kDataName, SampleFile(2));
    // The program is started inside the data folder, so both the data file and ../out are resolved
    // from there. The CSV files must follow the option and not the folder of the data file.
    const RunResult run =
        RunProgram(kConvert, {"--output-dir", "../out", kDataName}, dir.path / "data");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(CsvFilesIn(dir.path / "out"), (std::vector<std::string>{"F00001.CSV", "F00002.CSV"}));
    EXPECT_TRUE(CsvFilesIn(dir.path / "data").empty());
}

TEST(Convert, QuietPrintsNoRowsButStillReportsFaults) {
    TempDir dir;
    std::string data = SampleFile();
    WriteFile(dir.path / "good.DAT", data);
    data[RecordCheckByte(data)] ^= 0x01;
    WriteFile(dir.path / "bad.DAT", data);

    RunResult run = RunProgram(kConvert, {"--quiet", "good.DAT"}, dir.path);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(CsvFilesIn(dir.path).size(), 3U);

    // In its turn and ahead of it: the dropped record counts though no row is kept.
    for (const char* jobs : {"1", "4"}) {
        fs::remove_all(dir.path / "out");
        fs::create_directory(dir.path / "out");
        run = RunProgram(kConvert, {"-q", "--jobs", jobs, "--output-dir", "out", "bad.DAT"},
                         dir.path);
        EXPECT_EQ(run.status, 1) << jobs;
        EXPECT_EQ(run.out, "") << jobs;
        EXPECT_NE(run.err.find("bad.DAT: 1 check value failed"), std::string::npos)
            << jobs << ": " << run.err;
    }
    // One of each, in the singular.
    data = SampleFile();
    data[RecordCheckByte(data)] ^= 0x01;
    WriteFile(dir.path / "cut.DAT", data.substr(0, data.size() - 1000));
    fs::remove_all(dir.path / "out");
    fs::create_directory(dir.path / "out");
    run = RunProgram(kConvert, {"-q", "--output-dir", "out", "cut.DAT"}, dir.path);
    EXPECT_EQ(Lines(run.err),
              std::vector<std::string>{
                  "tarvex-convert: cut.DAT: 1 check value failed, 1 flight cut short, the file "
                  "is incomplete"})
        << run.err;
}

// The count of failed check values decides the exit status: it must not wrap to 0.
TEST(Convert, SixtyFiveThousandFiveHundredAndThirtySixBadLinesAreNotASuccess) {
    TempDir dir;
    // One sound line first: a file whose first kilobytes hold no sound line is no data file.
    std::string badLines = sample::HeaderLine("U,N1");
    // The XOR of the bytes of "Z,1" is 47 in hex, so 00 fails on each of these lines. A counter of
    // 16 bits would be back at 0 after 65536 of them, and so would the low 8 bits that an exit
    // status keeps.
    for (int i = 0; i < 65536; ++i) badLines += "$Z,1*00\r\n";
    WriteFile(dir.path / kDataName, badLines + SampleFile(1));
    const RunResult run = RunProgram(kConvert, {"--quiet", kDataName}, dir.path);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(": 65536 check values failed"), std::string::npos) << run.err;
}

// A data file of `copies` flights that all carry the same number, one record each.
std::string FlightsNumbered(std::uint16_t number, int copies) {
    // The "D" lines number the flights 1, 2, 3 and so on, while each block's header carries the
    // given number. With number 2 and one copy, the "D" line says 1 and the converter is expected
    // to speak of flight 2, so the header's number is the one that names the file.
    sample::FlightStart start;
    start.flightNumber = number;
    start.month = 3;
    start.day = 15;
    start.year = 103;
    sample::RawRecord change;  // one value byte at position 3.7, so the block's length is even
    change.presence[3] = 0x80;
    change.values = {1};
    const std::string block = sample::FlightHeaderBytes(start) +
                              sample::RecordBytes(sample::RawRecord{}) +
                              sample::RecordBytes(change);
    // A "D" line gives the length in units of two bytes, so an odd block could not be described.
    // Here 15 bytes of header, 4 of the empty record and 7 of the change make 26, written as 13.
    EXPECT_EQ(block.size() % 2, 0U);
    std::string file = sample::HeaderLine("U,N1") + sample::HeaderLine("C,700,1,2,3,1.23");
    for (int i = 0; i < copies; ++i) {
        file += sample::HeaderLine("D," + std::to_string(i + 1) + "," +
                                   std::to_string(block.size() / 2));
    }
    file += sample::HeaderLine("L,0");
    // The blocks are placed back to back behind the "L" line, in the order of the "D" lines.
    // Nothing but the lengths in those lines tells where a block ends.
    for (int i = 0; i < copies; ++i) file += block;
    return file + sample::HeaderLine("E,0");
}

// With every name of its number taken, a flight is written nowhere and nothing is overwritten;
// the run fails and says which flights, whether rows are printed or not, for every --jobs.
TEST(Convert, AFlightWithEveryNameTakenFailsTheRunAndIsNamed) {
    struct Case {
        int copies;
        std::vector<std::string> options;
        const char* says;
    };
    // Twenty flights with one number must be gathered into a single message, whether one job or
    // four handle them.
    const std::vector<Case> cases = {
        {1, {"-q"}, "Flight 2: no CSV file written, all 53 names are taken"},
        {20, {"-q", "--jobs", "1"}, "20 flights numbered 2: no CSV file written"},
        {20, {"--jobs", "4"}, "20 flights numbered 2: no CSV file written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copies);
        TempDir dir;
        WriteFile(dir.path / kDataName, FlightsNumbered(2, c.copies));
        std::vector<std::string> taken;
        // The suffixes come from NameSuffix, the program's own function, so the loop takes up the
        // very names the converter will try, 53 in all as the message says.
        for (int n = 0; n < 53; ++n) {
            taken.push_back("F00002" + NameSuffix(n) + ".CSV");
            WriteFile(dir.path / taken.back(), "kept");
        }
        std::vector<std::string> args = c.options;
        args.push_back(kDataName);
        const RunResult run = RunProgram(kConvert, args, dir.path);
        EXPECT_EQ(run.status, 2);
        const std::vector<std::string> errLines = Lines(run.err);
        ASSERT_EQ(errLines.size(), 1U) << run.err;
        EXPECT_NE(errLines[0].find(std::string(kDataName) + ": " + c.says), std::string::npos)
            << run.err;
        // Without -q the notice belongs among the printed rows as well as on standard error.
        if (c.options[0] != "-q") {
            EXPECT_NE(run.out.find("Remove Multiple Flight Files named: F00002$$.CSV"),
                      std::string::npos);
            EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
        }
        // taken is in the order the suffixes are tried, but CsvFilesIn returns sorted names. Equal
        // lists mean that no further file appeared.
        std::vector<std::string> sorted = taken;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(CsvFilesIn(dir.path), sorted);
        for (const std::string& name : taken) EXPECT_EQ(ReadFile(dir.path / name), "kept");
    }
}

RunResult RunWithClosedOutput(const std::vector<std::string>& args, const fs::path& cwd) {
    return testing::RunWithClosedOutput(kConvert, args, cwd);
}

TEST(Convert, AClosedStandardOutputStopsTheRowsNotTheConversion) {
    TempDir dir;
    fs::create_directory(dir.path / "piped");
    fs::create_directory(dir.path / "plain");
    WriteFile(dir.path / kDataName, SampleFile(20));
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(jobs);
        fs::remove_all(dir.path / "piped");
        fs::create_directory(dir.path / "piped");
        const RunResult piped =
            RunWithClosedOutput({"--jobs", jobs, "-o", "piped", kDataName}, dir.path);
        EXPECT_EQ(piped.status, 2);
        EXPECT_NE(piped.err.find("standard output"), std::string::npos) << piped.err;
        EXPECT_NE(piped.err.find("the CSV files were written"), std::string::npos) << piped.err;
        // The reference files are made on the first pass only and serve for both job counts. They
        // come from a quiet run, which has no rows to lose.
        if (fs::is_empty(dir.path / "plain")) {
            ASSERT_EQ(RunProgram(kConvert, {"-q", "-o", "plain", kDataName}, dir.path).status, 0);
        }
        const auto names = CsvFilesIn(dir.path / "plain");
        // Guards the comparison below, which two empty folders would pass as well.
        ASSERT_EQ(names.size(), 20U);
        EXPECT_EQ(CsvFilesIn(dir.path / "piped"), names);
        for (const auto& name : names) {
            EXPECT_EQ(AfterFirstLine(ReadFile(dir.path / "piped" / name)),
                      AfterFirstLine(ReadFile(dir.path / "plain" / name)))
                << name;
        }
    }
}

// Runs the converter with standard output and standard error on one terminal, as a user
// sees it, and gives what the terminal was sent.
RunResult RunOnTerminal(const std::vector<std::string>& args, const fs::path& cwd) {
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(cwd.c_str()) != 0) ::_exit(127);
        ::dup2(slave, 1);
        ::dup2(slave, 2);
        ::close(master);
        std::vector<char*> argv{const_cast<char*>(kConvert.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(kConvert.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(slave);
    RunResult result;
    char buffer[4096];
    for (;;) {
        pollfd ready{master, POLLIN, 0};
        if (::poll(&ready, 1, 10'000) <= 0) break;
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got <= 0) break;  // EIO once the program has closed the terminal
        result.out.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(master);
    int wstatus = 0;
    if (pid > 0 && ::waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) {
        result.status = WEXITSTATUS(wstatus);
    }
    return result;
}

// The terminal's lines as they are left on the screen: a carriage return goes back to the
// line's start, ESC [K blanks the rest of the line.
std::vector<std::string> ScreenLines(const std::string& sent) {
    std::vector<std::string> lines(1);
    std::size_t column = 0;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        std::string& line = lines.back();
        if (sent[i] == '\n') {
            lines.emplace_back();
            column = 0;
        } else if (sent[i] == '\r') {
            column = 0;
        } else if (sent.compare(i, 3, "\033[K") == 0) {
            line.resize(std::min(line.size(), column));
            i += 2;
        } else {
            if (column < line.size()) {
                line[column] = sent[i];
            } else {
                line.resize(column, ' ');
                line += sent[i];
            }
            ++column;
        }
    }
    return lines;
}

// On a terminal the bar shares the screen with the rows and messages: each is written on a line
// of its own, the bar blanked first, and the bar is gone once the run is over.
TEST(Convert, TheProgressBarIsNeverLeftUnderARowOrAMessage) {
    TempDir dir;
    std::string damaged = SampleFile();
    damaged[RecordCheckByte(damaged)] ^= 0x01;
    WriteFile(dir.path / "damaged.DAT", damaged);
    WriteFile(dir.path / "sound.DAT", SampleFile());
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(jobs);
        fs::create_directory(dir.path / jobs);
        const RunResult run = RunOnTerminal(
            {"--jobs", jobs, "-o", ".", "../damaged.DAT", "../sound.DAT", "../none.DAT"},
            dir.path / jobs);
        EXPECT_EQ(run.status, 2) << run.out;
        ASSERT_NE(run.out.find("] 3/3 flights  file 1/2"), std::string::npos) << run.out;
        const std::vector<std::string> lines = ScreenLines(run.out);
        std::size_t checked = 0;
        for (const std::string& line : lines) {
            const bool message = line.find("tarvex-convert: ") != std::string::npos ||
                                 line.find("Data file: ") != std::string::npos ||
                                 line.find("Flt# ") != std::string::npos;
            if (!message) continue;
            ++checked;
            EXPECT_EQ(line.find("flights  file"), std::string::npos) << line;
        }
        // Two rows naming files, a flight row each and two complaints at least.
        EXPECT_GE(checked, 10U);
        EXPECT_EQ(lines.back().find_first_not_of(' '), std::string::npos) << lines.back();
    }
}

TEST(Convert, JobsMustBeAWholeNumberFromOne) {
    TempDir dir;
    WriteFile(dir.path / kDataName, SampleFile(1));
    // "3x" begins with a good number, so the whole argument has to be read as one, not just its
    // start.
    for (const char* bad : {"0", "-2", "two", "3x", ""}) {
        const RunResult run = RunProgram(kConvert, {"--jobs", bad, kDataName}, dir.path);
        EXPECT_EQ(run.status, 2) << bad;
        EXPECT_NE(run.err.find("--jobs"), std::string::npos) << run.err;
    }
    // The data file itself is sound, so the absence of CSV files means that the bad option stopped
    // the run before any conversion.
    EXPECT_TRUE(CsvFilesIn(dir.path).empty());
}

TEST(Convert, HelpAndVersionSucceed) {
    TempDir dir;
    RunResult help = RunProgram(kConvert, {"--help"}, dir.path);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--output-dir"), std::string::npos);
    RunResult version = RunProgram(kConvert, {"--version"}, dir.path);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("tarvex-convert ", 0), 0U);
}

}  // namespace
}  // namespace tarvex

// tarvex-convert: de-compresses data files into CSV files without the menus, printing the
// screen's rows to standard output so that a run can be scripted, compared and kept.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "common/error_handler.h"
#include "common/title.h"
#include "conversion/decompress_driver.h"
#include "conversion/flight_pool.h"
#include "platform/clock.h"
#include "platform/console_stream.h"
#include "platform/interrupts.h"
#include "platform/program_text.h"
#include "platform/system.h"
#include "platform/utf8_path.h"
#include "tools/command_line.h"

namespace {

using namespace tarvex;

constexpr const char* kProgram = "tarvex-convert";

constexpr int kExitConverted = 0;
constexpr int kExitDataFaults = 1;
constexpr int kExitFailure = 2;
constexpr int kExitSignalBase = 128;
// The last row of the screen layout, as in the program: a failure that ends a run is written
// on the row above it.

struct Arguments {
    std::string outputDir;
    bool quiet = false;
    int jobs = 0;  // 0: DefaultFlightJobs of the CPUs this process may run on
    std::vector<std::string> files;
};

struct DataFile {
    std::string given;  // as on the command line, for messages
    std::string path;   // what the driver opens (absolute when the directory changes)
};

constexpr const char* kHelp =
    "Usage: tarvex-convert [OPTION]... FILE...\n"
    "De-compresses each data FILE into one CSV file per flight, named as the interactive\n"
    "program names them, and prints the rows that program shows while it works.\n"
    "\n"
    "  -o, --output-dir DIR  create the CSV files in DIR (default: the current directory)\n"
    "  -q, --quiet           print no rows, only failures\n"
    "  -j, --jobs N          decode N flights side by side (default: one fewer than the\n"
    "                        CPUs this process may run on, at most 16); the output is the\n"
    "                        same for every N\n"
    "  -h, --help            show this help and exit\n"
    "  -V, --version         show the version and exit\n"
    "\n"
    "Exit status: 0 when every file was converted and every check value passed, 1 when a\n"
    "check value failed or a flight was cut short (the line limit included), 2 when a file\n"
    "could not be read or written (standard output included), a FILE is not a data file,\n"
    "a flight got no CSV file or the command line is wrong, 128+N when signal N ended\n"
    "the run.\n";

constexpr tools::ProgramTexts kTexts{kProgram, kHelp};

void Complain(const std::string& file, const std::string& message) {
    WriteText(stderr, std::string(kProgram) + ": " + file + ": " + message + "\n");
}

int ParseJobs(const char* text) {
    constexpr int kMostJobs = 1024;
    const int jobs = tools::NumberOption<int>(kTexts, "--jobs", text);
    if (jobs < 1 || jobs > kMostJobs) {
        tools::UsageError(kTexts,
                          std::string("--jobs needs a whole number from 1 to 1024: ") + text);
    }
    return jobs;
}

// An empty name would leave the CSV files in the current folder, which the option is given
// to avoid.
std::string OutputDir(const char* value) {
    if (*value == '\0') tools::UsageError(kTexts, "--output-dir needs a folder name, not \"\"");
    return value;
}

Arguments ParseArguments(int argc, char** argv) {
    static const option longOptions[] = {
        {"output-dir", required_argument, nullptr, 'o'}, {"quiet", no_argument, nullptr, 'q'},
        {"jobs", required_argument, nullptr, 'j'},       {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},          {nullptr, 0, nullptr, 0},
    };
    Arguments args;
    int first = tools::ParseOptions(argc, argv, kTexts, "o:qj:", longOptions,
                                    [&args](int c, const char* value) {
                                        if (c == 'o') args.outputDir = OutputDir(value);
                                        if (c == 'q') args.quiet = true;
                                        if (c == 'j') args.jobs = ParseJobs(value);
                                    });
    args.files = ExpandWildcards(std::vector<std::string>(argv + first, argv + argc));
    if (args.files.empty()) tools::UsageError(kTexts, "no data file given");
    return args;
}

// Checks each file before anything is written; with an output folder the names are made
// absolute first, since they are opened after the change of folder.
std::vector<DataFile> ResolveDataFiles(const Arguments& args, int& status) {
    std::vector<DataFile> found;
    for (const std::string& name : args.files) {
        if (std::string refusal = tools::DataFileRefusal(name); !refusal.empty()) {
            Complain(name, refusal);
            status = kExitFailure;
            continue;
        }
        DataFile file{name, name};
        if (!args.outputDir.empty()) {
            std::error_code error;
            std::filesystem::path resolved = std::filesystem::absolute(PathFromText(name), error);
            if (error) {
                Complain(name, error.message());
                status = kExitFailure;
                continue;
            }
            file.path = TextFromPath(resolved);
        }
        found.push_back(file);
    }
    return found;
}

// A one-line bar on standard error, shown only on a terminal. Every row and message is
// written where the bar was, which is blanked first, and the bar is drawn again below it.
class ProgressBar {
  public:
    explicit ProgressBar(bool wanted) : line_(stderr), enabled_(wanted && line_.Usable()) {}

    void StartFile(const std::string& name, std::size_t index, std::size_t count) {
        name_ = name;
        index_ = index;
        count_ = count;
    }
    void Draw(const RunProgress& run) {
        if (!enabled_) return;
        constexpr int kWidth = 30;
        int flights = run.flightCount;
        int done = flights == 0 ? 0 : std::min(flights, run.flightIndex + 1);
        int filled = flights == 0 ? 0 : done * kWidth / flights;
        text_ = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                std::string(static_cast<std::size_t>(kWidth - filled), '.') + "] " +
                std::to_string(done) + "/" + std::to_string(flights) + " flights  file " +
                std::to_string(index_ + 1) + "/" + std::to_string(count_) + " " + name_;
        line_.Show(text_);
        shown_ = true;
    }
    // Blanks the bar's row for a row or message to take it.
    void Erase() {
        if (!shown_) return;
        line_.Clear();
        shown_ = false;
    }
    // Draws the bar again after a row or message, as it was.
    void Restore() {
        if (!enabled_ || shown_ || text_.empty()) return;
        line_.Show(text_);
        shown_ = true;
    }
    // The run is over: the bar goes and stays away.
    void End() {
        Erase();
        text_.clear();
    }

  private:
    TerminalLine line_;
    bool enabled_;
    bool shown_ = false;
    std::string text_;  // the bar last drawn ("" once the run is over)
    std::string name_;
    std::size_t index_ = 0;
    std::size_t count_ = 0;
};

std::string Counted(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string FaultSummary(const DecompressResult& result) {
    std::string text;
    auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    if (result.badCheckValues > 0) {
        add(Counted(result.badCheckValues, "check value", "check values") + " failed");
    }
    if (result.flightsCutShort > 0) {
        add(Counted(result.flightsCutShort, "flight", "flights") + " cut short");
    }
    if (result.flightsAtLineLimit > 0) {
        add(Counted(result.flightsAtLineLimit, "flight", "flights") +
            " stopped at the line limit with records left");
    }
    if (result.dataFileIncomplete) add("the file is incomplete");
    return text;
}

// The rows on standard output. Once it is closed (a reader such as `head` has gone), no more
// rows are printed, but every file is still converted; the run's end says so.
class RowPrinter {
  public:
    explicit RowPrinter(bool quiet) : quiet_(quiet) {}

    void Print(std::string_view row) {
        if (quiet_ || failed_) return;
        if (!WriteText(stdout, std::string(row) + "\n") || std::ferror(stdout)) Fail();
    }
    // Returns false (having said why on standard error) when a row could not be printed.
    bool Finish() {
        if (!failed_ && (std::fflush(stdout) != 0 || std::ferror(stdout))) Fail();
        if (!failed_) return true;
        std::fprintf(stderr,
                     "%s: standard output: %s: rows were left unprinted; the CSV files were "
                     "written all the same\n",
                     kProgram, std::strerror(error_));
        return false;
    }

  private:
    void Fail() {
        failed_ = true;
        error_ = errno;
    }
    bool quiet_;
    bool failed_ = false;
    int error_ = 0;
};

std::string StoppedText(const std::exception& e) {
    const bool memory = dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
    return std::string("stopped: ") + (memory ? "out of memory" : e.what()) +
           "; the CSV files written before it are whole, none is left cut short";
}

struct RunContext {
    RowPrinter& rows;
    ProgressBar& progress;
    InterruptWatch& interrupts;
    FlightPool& workers;  // one for all the files, so that a small one starts no thread
    int jobs;
    bool quiet;

    // A row or a message where the bar was, with the bar again below it.
    void Row(std::string_view row) {
        progress.Erase();
        rows.Print(row);
        progress.Restore();
    }
    void Complaint(const std::string& file, const std::string& message) {
        progress.Erase();
        Complain(file, message);
        progress.Restore();
    }
};

// Runs the de-compress steps on one file with values of its own, so a file's output does not
// depend on the files before it. A signal ends the conversion (InterruptRequested).
int ConvertFile(const DataFile& file, RunContext& run) {
    RunProgress where;
    StreamConsole console(
        [&](std::string_view row) {
            run.progress.Erase();
            run.rows.Print(row);
            run.progress.Draw(where);
        },
        [&run] { run.interrupts.ThrowIfPending(); });
    std::unique_ptr<FileSystem> files = MakeSystemFileSystem();
    SystemClock clock;
    FailureHandler failures(console, *files, nullptr, kLayoutRows);
    DecompressEnvironment env{console, *files, clock, failures, nullptr, run.jobs};
    env.refuseOtherFiles = true;
    env.waitForKey = false;
    env.showRows = !run.quiet;
    env.pool = &run.workers;
    DecompressMemory memory;
    DecompressResult result;
    try {
        result = DeCompressDataFile(env, file.path, memory, &where);
    } catch (const ProgramEnd& end) {
        files->CloseAll();
        run.Complaint(file.given, end.lastMessage);
        if (!end.note.empty()) run.Complaint(file.given, end.note);
        return kExitFailure;
    } catch (const InterruptRequested&) {
        files->CloseAll();
        throw;
    } catch (const std::exception& e) {
        // Out of memory or of another resource: the file being written was removed.
        files->CloseAll();
        run.Complaint(file.given, StoppedText(e));
        return kExitFailure;
    }
    if (result.dataFileMissing) {
        run.Complaint(file.given, "cannot be opened");
        return kExitFailure;
    }
    if (result.notDataFile) {
        run.Complaint(file.given, "not a data file");
        return kExitFailure;
    }
    int status = kExitConverted;
    std::string faults = FaultSummary(result);
    if (!faults.empty()) {
        run.Complaint(file.given, faults);
        status = kExitDataFaults;
    }
    // A flight written nowhere is a file that could not be written.
    for (const std::string& text : FlightsWithoutFileTexts(result)) {
        run.Complaint(file.given, text);
        status = kExitFailure;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    ProgramArguments arguments(argc, argv);
    Arguments args = ParseArguments(arguments.Count(), arguments.Values());
    // Before any thread: a signal is answered between flights, and a closed standard output is
    // a failed write, not the end of the process.
    std::unique_ptr<InterruptWatch> interrupts = WatchInterrupts();
    int status = kExitConverted;
    std::vector<DataFile> files = ResolveDataFiles(args, status);
    if (!args.outputDir.empty()) {
        std::error_code error;
        std::filesystem::current_path(PathFromText(args.outputDir), error);
        if (error) {
            Complain("--output-dir " + args.outputDir, tools::FolderRefusal(args.outputDir, error));
            return kExitFailure;
        }
    }
    ProgressBar progress(!args.quiet);
    RowPrinter rows(args.quiet);
    FlightPool workers(FlightThreadsFor(args.jobs), nullptr);
    RunContext run{rows, progress, *interrupts, workers, args.jobs, args.quiet};
    try {
        for (std::size_t i = 0; i < files.size(); ++i) {
            progress.StartFile(files[i].given, i, files.size());
            // With several files, a row names each before its rows.
            if (files.size() > 1) run.Row("Data file: " + files[i].given);
            status = std::max(status, ConvertFile(files[i], run));
        }
    } catch (const InterruptRequested& interrupt) {
        progress.End();
        rows.Finish();
        WriteText(stderr, std::string(kProgram) + ": " + InterruptName(interrupt.signal) +
                              " -Program Interrupted\n");
        return kExitSignalBase + interrupt.signal;
    }
    progress.End();
    if (!rows.Finish()) return kExitFailure;
    return status;
}

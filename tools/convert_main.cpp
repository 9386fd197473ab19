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
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/error_handler.h"
#include "common/title.h"
#include "conversion/converted_flights.h"
#include "conversion/decompress_driver.h"
#include "conversion/files_ahead.h"
#include "conversion/flight_pool.h"
#include "conversion/output_naming.h"
#include "conversion/tidy_table.h"
#include "platform/clock.h"
#include "platform/companion_program.h"
#include "platform/console_stream.h"
#include "platform/failure_codes.h"
#include "platform/files.h"
#include "platform/folder_watch.h"
#include "platform/interrupts.h"
#include "platform/program_text.h"
#include "platform/system.h"
#include "platform/utf8_path.h"
#include "tools/command_line.h"
#include "tools/convert_watch.h"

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
    bool onlyNew = false;
    bool watch = false;      // files holds the one folder to watch
    std::string reportPage;  // --watch: the folder's page, made again after each file
    std::string tidy;        // the one table of every flight, instead of the CSV files
    TidyOptions tidyOptions;
    std::vector<std::string> files;
};

struct DataFile {
    std::string given;  // as on the command line, for messages
    std::string path;   // what the driver opens (absolute when the directory changes)
    // --new: its flights, read when the file was checked (so it is opened once for both).
    std::optional<std::vector<FlightIdentity>> flights;
};

constexpr const char* kHelp =
    "Usage: tarvex-convert [OPTION]... FILE...\n"
    "       tarvex-convert --watch [--report PAGE] [OPTION]... FOLDER\n"
    "De-compresses each data FILE into one CSV file per flight, named as the interactive\n"
    "program names them, and prints the rows that program shows while it works.\n"
    "\n"
    "  -o, --output-dir DIR  create the CSV files in DIR (default: the current directory)\n"
    "  -q, --quiet           print no rows, only failures (with --watch: only the one row\n"
    "                        per file)\n"
    "  -n, --new             convert only the flights that have no CSV file in the output\n"
    "                        folder yet (known by aircraft, flight number, date and time)\n"
    "  -w, --watch           wait for data files that land in FOLDER and convert the new\n"
    "                        flights of each (as --new) once it is closed after writing,\n"
    "                        with one row per file; Ctrl+C or SIGTERM ends it (exit 0)\n"
    "      --report PAGE     with --watch: have tarvex-report make PAGE, the page of the\n"
    "                        folder's data files, again after each file taken\n"
    "  -j, --jobs N          decode N flights side by side (default: one fewer than the\n"
    "                        CPUs this process may run on, at most 16); the output is the\n"
    "                        same for every N\n"
    "      --tidy TABLE      write no CSV file per flight but one new file, TABLE, of\n"
    "                        every flight: a row per sample (and engine of a twin), the\n"
    "                        flight named in each; the same flight found twice once\n"
    "      --decimal-comma   in TABLE, ';' between fields and a decimal comma\n"
    "      --crlf            in TABLE, CR LF line ends (default: LF)\n"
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

std::string FileName(const char* option, const char* value) {
    if (*value == '\0')
        tools::UsageError(kTexts, std::string(option) + " needs a file name, not \"\"");
    return value;
}

// The table is one file named on its own, so no output folder applies to it.
void CheckTidyOptions(const Arguments& args) {
    if (args.tidy.empty() && (args.tidyOptions.decimalComma || args.tidyOptions.crlf)) {
        tools::UsageError(kTexts, "--decimal-comma and --crlf go with --tidy");
    }
    if (!args.tidy.empty() && !args.outputDir.empty()) {
        tools::UsageError(kTexts, "--tidy names its file itself: --output-dir does not go with it");
    }
}

Arguments ParseArguments(int argc, char** argv) {
    static const option longOptions[] = {
        {"output-dir", required_argument, nullptr, 'o'},
        {"quiet", no_argument, nullptr, 'q'},
        {"jobs", required_argument, nullptr, 'j'},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {"new", no_argument, nullptr, 'n'},
        {"watch", no_argument, nullptr, 'w'},
        {"tidy", required_argument, nullptr, 't'},
        {"decimal-comma", no_argument, nullptr, ','},
        {"crlf", no_argument, nullptr, 'r'},
        {"report", required_argument, nullptr, 'P'},
        {nullptr, 0, nullptr, 0},
    };
    Arguments args;
    int first = tools::ParseOptions(argc, argv, kTexts, "o:qj:nw", longOptions,
                                    [&args](int c, const char* value) {
                                        if (c == 'o') args.outputDir = OutputDir(value);
                                        if (c == 'q') args.quiet = true;
                                        if (c == 'j') args.jobs = ParseJobs(value);
                                        if (c == 'n') args.onlyNew = true;
                                        if (c == 'w') args.watch = args.onlyNew = true;
                                        if (c == 't') args.tidy = FileName("--tidy", value);
                                        if (c == 'P') args.reportPage = FileName("--report", value);
                                        if (c == ',') args.tidyOptions.decimalComma = true;
                                        if (c == 'r') args.tidyOptions.crlf = true;
                                    });
    CheckTidyOptions(args);
    if (!args.reportPage.empty() && !args.watch) {
        tools::UsageError(kTexts, "--report goes with --watch");
    }
    if (args.watch) {
        if (argc - first != 1) tools::UsageError(kTexts, "--watch needs one folder");
        args.files = {argv[first]};
        return args;
    }
    args.files = ExpandWildcards(std::vector<std::string>(argv + first, argv + argc));
    if (args.files.empty()) tools::UsageError(kTexts, "no data file given");
    return args;
}

// --new: a file that opens is read for its flights at once, one that does not is refused as
// any other run refuses it.
std::string RefusalReadingFlights(FileSystem& files, DataFile& file) {
    if (files.OpenForReading(Channel::Data, file.given) != failure::kNone) {
        return tools::DataFileRefusal(file.given);
    }
    file.flights = FlightsOfDataFile(files, Channel::Data);
    IgnoreFailure(files.Close(Channel::Data), "the file was only read");
    return "";
}

// Checks each file before anything is written; with an output folder the names are made
// absolute first, since they are opened after the change of folder.
std::vector<DataFile> ResolveDataFiles(const Arguments& args, int& status) {
    std::vector<DataFile> found;
    const std::unique_ptr<FileSystem> files = MakeSystemFileSystem();
    for (const std::string& name : args.files) {
        DataFile file{name, name, std::nullopt};
        const std::string refusal = args.onlyNew && name != "-"
                                        ? RefusalReadingFlights(*files, file)
                                        : tools::DataFileRefusal(name);
        if (!refusal.empty()) {
            Complain(name, refusal);
            status = kExitFailure;
            continue;
        }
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
        if (!quiet_) PrintAlways(row);
    }
    // A row -q leaves: the watch's one row per file.
    void PrintAlways(std::string_view row) {
        if (failed_) return;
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
    NameBook* names;      // the output folder's names, listed once for all the files (--watch:
                          // none, each file lists it, as files are removed between files)
    int jobs;
    bool quiet;
    ConvertedFlights* converted = nullptr;  // --new: the flights with a CSV file
    // --watch: a stop request is answered between files, so that every CSV file is whole.
    bool stopBetweenFiles = false;

    // A row or a message where the bar was, with the bar again below it.
    void Row(std::string_view row) {
        progress.Erase();
        rows.Print(row);
        progress.Restore();
    }
    void WatchRow(std::string_view row) {
        progress.Erase();
        rows.PrintAlways(row);
        progress.Restore();
    }
    void Complaint(const std::string& file, const std::string& message) {
        progress.Erase();
        Complain(file, message);
        progress.Restore();
    }
};

int StatusOf(const DataFile& file, const DecompressResult& result, RunContext& run);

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
        [&run] {
            if (!run.stopBetweenFiles) run.interrupts.ThrowIfPending();
        });
    std::unique_ptr<FileSystem> files = MakeSystemFileSystem();
    SystemClock clock;
    FailureHandler failures(console, *files, nullptr, kLayoutRows);
    DecompressEnvironment env{console, *files, clock, failures, nullptr, run.jobs};
    env.refuseOtherFiles = true;
    env.waitForKey = false;
    env.showRows = !run.quiet;
    if (run.converted != nullptr) {
        env.flightWanted = [&run](const HeaderValues& values, const FlightHeader& header) {
            return !run.converted->Has(IdentityOf(values, header));
        };
    }
    env.pool = &run.workers;
    env.names = run.names;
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
    return StatusOf(file, result, run);
}

// What the run's result says of the file, on standard error.
int StatusOf(const DataFile& file, const DecompressResult& result, RunContext& run) {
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

// Small files converted side by side on the pool's threads, each ahead of its turn, as far as
// a window of files after the turn's (as many as the threads: on a disk file system the files'
// creations wait on one another in the folder, and more files under way only wait longer): their
// names are reserved in file order, and each file's turn shows the rows its run showed. A file that
// is not one to convert ahead waits for its turn, and so do the files after it; a run ahead that
// met anything unusual is dropped with every run ahead after it, and the files from it on are
// converted in their turns.
class FilesAhead {
  public:
    FilesAhead(const std::vector<DataFile>& files, RunContext& run, NameBook& names)
        : files_(files),
          run_(run),
          names_(names),
          reserved_(files.size()),
          done_(files.size()),
          window_(static_cast<std::size_t>(run.workers.Threads())) {}
    FilesAhead(const FilesAhead&) = delete;
    FilesAhead& operator=(const FilesAhead&) = delete;
    ~FilesAhead() { DropFrom(0); }

    // Starts the runs ahead that the turn's file and the window after it allow.
    void Plan(std::size_t turn) {
        if (planned_ < turn) planned_ = under_ = turn;
        if (run_.workers.Threads() < 2 || files_.size() < 2 || (inTurn_ && *inTurn_ >= turn)) {
            return;
        }
        inTurn_.reset();
        while (planned_ < files_.size() && planned_ < turn + window_) {
            std::optional<std::vector<std::string>> names =
                ReserveFileAhead(*system_, files_[planned_].path, names_, kAheadFromBytes);
            if (!names) {
                inTurn_ = planned_;
                return;
            }
            if (planned_ == under_) run_.workers.Workers().Restart(files_.size());
            reserved_[planned_] = std::move(*names);
            const std::size_t k = planned_++;
            run_.workers.Workers().Submit(k, [this, k](std::size_t /*thread*/) { RunAhead(k); });
        }
    }

    // Shows the turn's file as its run ahead did, having said what it met; none when the file
    // is to be converted in its turn.
    std::optional<int> Show(std::size_t turn) {
        if (turn >= planned_) return std::nullopt;
        run_.workers.Workers().WaitFor(turn);
        if (!done_[turn] || !done_[turn]->usable) {
            DropFrom(turn);
            return std::nullopt;
        }
        const FileAhead done = std::move(*done_[turn]);
        done_[turn].reset();
        reserved_[turn].clear();
        under_ = turn + 1;
        for (const FileAhead::Row& row : done.rows) {
            run_.progress.Erase();
            run_.rows.Print(row.text);
            run_.progress.Draw(row.where);
        }
        run_.interrupts.ThrowIfPending();
        return StatusOf(files_[turn], done.result, run_);
    }

    // The runs ahead from file `from` on stop, their files are removed and their names free.
    void DropFrom(std::size_t from) {
        if (from >= planned_) return;
        run_.workers.Workers().Stop();
        for (std::size_t k = std::max(from, under_); k < planned_; ++k) {
            const FileAhead dropped = done_[k] ? std::move(*done_[k]) : FileAhead();
            done_[k].reset();
            IgnoreFailure(DropFileAhead(*system_, dropped, reserved_[k], names_),
                          "the file's turn names its flights again");
            reserved_[k].clear();
        }
        planned_ = from;
        under_ = from;
    }

  private:
    // On a worker.
    void RunAhead(std::size_t k) {
        try {
            std::unique_ptr<FileSystem> files = MakeSystemFileSystem();
            SystemClock clock;
            done_[k] = ConvertFileAhead(*files, clock, files_[k].path, reserved_[k], !run_.quiet);
            files->CloseAll();
        } catch (...) {
            done_[k].reset();  // its turn converts the file, and reports what it meets
        }
    }

    const std::vector<DataFile>& files_;
    RunContext& run_;
    NameBook& names_;
    std::unique_ptr<FileSystem> system_ = MakeSystemFileSystem();
    std::vector<std::vector<std::string>> reserved_;
    std::vector<std::optional<FileAhead>> done_;
    std::size_t window_;
    std::size_t planned_ = 0;  // the first file without a run ahead; from the turn to it, runs
    std::size_t under_ = 0;    // the first file whose run ahead is not yet shown or dropped
    std::optional<std::size_t> inTurn_;  // a file that waits for its turn, and the files after it
};

// How many of flights have no CSV file yet.
std::size_t NewCount(const std::vector<FlightIdentity>& flights,
                     const ConvertedFlights& converted) {
    return static_cast<std::size_t>(std::count_if(
        flights.begin(), flights.end(), [&converted](const auto& f) { return !converted.Has(f); }));
}

// --new: why a file is passed over, when each of its flights has a CSV file; "" otherwise.
std::string AllConvertedText(const std::vector<FlightIdentity>& flights,
                             const ConvertedFlights& converted) {
    if (flights.empty() || NewCount(flights, converted) != 0) return "";
    return flights.size() == 1
               ? std::string("its flight has a CSV file already")
               : "all " + std::to_string(flights.size()) + " flights have CSV files already";
}

// Converts the new flights among flights, which then count as converted for the files after.
// A run that could not write leaves the flights it gave no CSV file new, for the next file or
// change to try again: the folder, the record, is read again.
int ConvertNewOf(const DataFile& file, const std::vector<FlightIdentity>& flights,
                 RunContext& run) {
    const int status = ConvertFile(file, run);
    if (status == kExitFailure) {
        *run.converted = ConvertedFlights::OfFolder(".");
        return status;
    }
    for (const FlightIdentity& flight : flights) run.converted->Add(flight);
    return status;
}

// --new: a file whose flights all have CSV files is passed over with a row saying so.
int ConvertNewFlights(const DataFile& file, RunContext& run) {
    const std::vector<FlightIdentity> flights =
        file.flights ? *file.flights : FlightsOfDataFile(file.path);
    if (const std::string all = AllConvertedText(flights, *run.converted); !all.empty()) {
        run.Row("Skipped " + file.given + ": " + all);
        return kExitConverted;
    }
    return ConvertNewOf(file, flights, run);
}

int ConvertOne(const DataFile& file, RunContext& run) {
    return run.converted != nullptr ? ConvertNewFlights(file, run) : ConvertFile(file, run);
}

std::string TimeText() {
    const TimeOfDay now = SystemClock().Now();
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.hour, now.minute, now.second);
    return text;
}

// --report: the page of the data files the watch has taken, made again by tarvex-report after
// each round of files. With --force it writes the page under a temporary name and renames it
// over the old one once whole, so the page a browser reloads is never half written, and a
// page that fails leaves the one before.
class FolderPage {
  public:
    FolderPage(std::string program, std::string page, std::filesystem::path folder)
        : program_(std::move(program)), page_(std::move(page)), folder_(std::move(folder)) {}

    // A data file taken; one that holds no flight the page could show is left off it.
    void Note(const std::string& name, bool holdsFlights) {
        if (holdsFlights) {
            names_.insert(name);
        } else {
            names_.erase(name);
        }
    }
    void Update(RunContext& run) const {
        std::vector<std::string> args{"--quiet", "--force", "--output", page_, "--"};
        const std::size_t options = args.size();
        for (const std::string& name : names_) {
            std::error_code error;
            const std::filesystem::path path = folder_ / PathFromText(name);
            if (std::filesystem::is_regular_file(path, error)) args.push_back(TextFromPath(path));
        }
        if (args.size() == options) return;
        const CompanionEnd end =
            RunCompanion(program_, args, [&run] { run.interrupts.ThrowIfPending(); });
        if (!end.started) {
            run.Complaint(page_, "not made: " + program_ + ": " + end.failure);
        } else if (end.exitStatus != 0 && end.exitStatus != 1) {
            run.Complaint(page_,
                          "not made again (tarvex-report: " +
                              (end.exitStatus < 0 ? std::string("stopped")
                                                  : "exit " + std::to_string(end.exitStatus)) +
                              "); the page before stays");
        }
    }

  private:
    std::string program_;
    std::string page_;
    std::filesystem::path folder_;
    std::set<std::string> names_;
};

// One row per file the watch took, -q or not: when, which, how many flights were new, how it
// went.
void ConvertWatched(const std::filesystem::path& folder, const std::string& name, RunContext& run,
                    FolderPage* page) {
    DataFile file{name, TextFromPath(folder / PathFromText(name)), std::nullopt};
    const std::vector<FlightIdentity> flights = FlightsOfDataFile(file.path);
    if (page != nullptr) page->Note(name, !flights.empty());
    std::string row = TimeText() + "  " + name + ": ";
    if (const std::string all = AllConvertedText(flights, *run.converted); !all.empty()) {
        row += "skipped, " + all;
    } else {
        const std::size_t before = NewCount(flights, *run.converted);
        const int status = ConvertNewOf(file, flights, run);
        const std::size_t added = before - NewCount(flights, *run.converted);
        row += Counted(added, "new flight", "new flights") + " converted, " +
               (status == kExitConverted    ? "no faults"
                : status == kExitDataFaults ? "faults, as shown above"
                                            : "failed, as shown above");
    }
    run.WatchRow(row);
    std::fflush(stdout);
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        names.push_back(TextFromPath(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The page's maker and its name, made absolute before the change to the output folder; none,
// having said why, when tarvex-report is not beside this program.
std::optional<FolderPage> PageOf(const Arguments& args, const std::filesystem::path& folder) {
    const std::string program = ProgramBeside("tarvex-report");
    std::error_code error;
    if (program.empty() || !std::filesystem::is_regular_file(PathFromText(program), error)) {
        Complain("--report " + args.reportPage,
                 "tarvex-report is not beside this program" +
                     (program.empty() ? std::string() : " (" + program + ")"));
        return std::nullopt;
    }
    const std::filesystem::path page =
        std::filesystem::absolute(PathFromText(args.reportPage), error);
    if (error) {
        Complain("--report " + args.reportPage, error.message());
        return std::nullopt;
    }
    return FolderPage(program, TextFromPath(page), folder);
}

int Watch(const Arguments& args, InterruptWatch& interrupts) {
    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::absolute(PathFromText(args.files[0]), error);
    std::string failure;
    std::unique_ptr<FolderWatch> watch =
        error ? nullptr : WatchFolder(TextFromPath(folder), failure);
    if (!watch) {
        Complain(args.files[0], "cannot be watched: " + (error ? error.message() : failure));
        return kExitFailure;
    }
    std::optional<FolderPage> page;
    if (!args.reportPage.empty() && !(page = PageOf(args, folder))) return kExitFailure;
    if (!args.outputDir.empty()) {
        std::filesystem::current_path(PathFromText(args.outputDir), error);
        if (error) {
            Complain("--output-dir " + args.outputDir, tools::FolderRefusal(args.outputDir, error));
            return kExitFailure;
        }
    }
    ProgressBar progress(false);
    RowPrinter rows(args.quiet);
    ConvertedFlights converted = ConvertedFlights::OfFolder(".");
    FlightPool workers(FlightThreadsFor(args.jobs), nullptr);
    RunContext run{rows,      progress,   interrupts, workers, nullptr,
                   args.jobs, args.quiet, &converted, true};
    SystemClock clock;
    FolderPage* const shown = page ? &*page : nullptr;
    WatchHooks hooks{[&](const std::string& name) { ConvertWatched(folder, name, run, shown); },
                     [&clock] { return clock.MonotonicMs(); },
                     [&interrupts] { interrupts.ThrowIfPending(); },
                     [&run, shown] {
                         if (shown != nullptr) shown->Update(run);
                     }};
    try {
        RunWatch(*watch, FilesIn(folder), WatchTimes{}, hooks);
    } catch (const InterruptRequested& interrupt) {
        rows.Finish();
        WriteText(stderr, std::string(kProgram) + ": " + InterruptName(interrupt.signal) +
                              ": the watch has ended\n");
        return kExitConverted;
    }
    rows.Finish();
    Complain(args.files[0], "the folder is gone: the watch has ended");
    return kExitFailure;
}

// The table of every flight in place of the CSV files: one summary row, the files' faults on
// standard error.
int RunTidy(const Arguments& args, const std::vector<DataFile>& files, int status,
            InterruptWatch& interrupts) {
    std::vector<std::string> names;
    names.reserve(files.size());
    for (const DataFile& file : files) names.push_back(file.path);
    const std::unique_ptr<FileSystem> system = MakeSystemFileSystem();
    const TidyRun run = WriteTidyFile(*system, names, args.tidy, args.tidyOptions, Complain,
                                      [&interrupts] { interrupts.ThrowIfPending(); });
    if (run.failed) return kExitFailure;
    RowPrinter rows(args.quiet);
    rows.Print(args.tidy + ": " + Counted(run.rows, "row", "rows") + " of " +
               Counted(run.flightsCounted, "flight", "flights") + " from " +
               Counted(run.dataFilesRead, "data file", "data files") + " (" +
               Counted(run.flightsFound - run.flightsCounted, "repeated copy", "repeated copies") +
               " left out)");
    if (!rows.Finish()) return kExitFailure;
    return std::max(status, run.dataFaults ? kExitDataFaults : kExitConverted);
}

}  // namespace

int main(int argc, char** argv) {
    ProgramArguments arguments(argc, argv);
    Arguments args = ParseArguments(arguments.Count(), arguments.Values());
    // Before any thread: a signal is answered between flights, and a closed standard output is
    // a failed write, not the end of the process.
    std::unique_ptr<InterruptWatch> interrupts = WatchInterrupts();
    if (args.watch) return Watch(args, *interrupts);
    int status = kExitConverted;
    std::vector<DataFile> files = ResolveDataFiles(args, status);
    if (!args.tidy.empty()) {
        try {
            return RunTidy(args, files, status, *interrupts);
        } catch (const InterruptRequested& interrupt) {
            WriteText(stderr, std::string(kProgram) + ": " + InterruptName(interrupt.signal) +
                                  " -Program Interrupted\n");
            return kExitSignalBase + interrupt.signal;
        }
    }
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
    ConvertedFlights converted;
    if (args.onlyNew) converted = ConvertedFlights::OfFolder(".");
    FlightPool workers(FlightThreadsFor(args.jobs), nullptr);
    NameBook names;
    RunContext run{rows,   progress,  *interrupts, workers,
                   &names, args.jobs, args.quiet,  args.onlyNew ? &converted : nullptr};
    try {
        std::optional<FilesAhead> ahead;
        if (!args.onlyNew) ahead.emplace(files, run, names);
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (ahead) ahead->Plan(i);
            progress.StartFile(files[i].given, i, files.size());
            // With several files, a row names each before its rows.
            if (files.size() > 1) run.Row("Data file: " + files[i].given);
            const std::optional<int> shown = ahead ? ahead->Show(i) : std::nullopt;
            status = std::max(status, shown ? *shown : ConvertOne(files[i], run));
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

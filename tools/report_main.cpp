// tarvex-report: one HTML page of charts and alarm exceedances for the flights of data files,
// decoded directly (no CSV files are read or written).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/failure_codes.h"
#include "platform/interrupts.h"
#include "platform/processors.h"
#include "platform/program_text.h"
#include "platform/system.h"
#include "platform/utf8_path.h"
#include "report/flight_samples_from_file.h"
#include "report/flight_table_csv.h"
#include "report/report_page.h"
#include "tools/command_line.h"
#include "tools/standard_output.h"

namespace {

using namespace tarvex::report;

constexpr const char* kProgram = "tarvex-report";

constexpr int kExitWritten = 0;
constexpr int kExitDataFaults = 1;
constexpr int kExitFailure = 2;
constexpr int kExitSignalBase = 128;

constexpr const char* kHelp =
    "Usage: tarvex-report [OPTION]... DATAFILE...\n"
    "Writes one HTML page with, per aircraft and for the flights of each DATAFILE, the\n"
    "peaks, the time spent beyond the monitor's alarm limits and charts of the engine\n"
    "values, in the flights' time order; a flight downloaded more than once counts once.\n"
    "The page needs no network and prints on A4 or Letter. No CSV file is read or written.\n"
    "\n"
    "  -o, --output FILE  write the page to FILE (default: the first DATAFILE's name with\n"
    "                     .html); an existing file is kept unless --force is given; -\n"
    "                     writes it to standard output (and the summary to standard error)\n"
    "      --table FILE   also write the flights table to FILE as CSV (a row per flight\n"
    "                     and engine, where the page lists each aircraft's 200 most\n"
    "                     recent); an existing file is kept unless --force is given\n"
    "      --aircraft ID  only the flights of aircraft ID (as its data files name it, or\n"
    "                     the file's name for a file that does not); may be repeated\n"
    "      --flight N     also chart flight number N; may be repeated\n"
    "      --all-charts   chart every flight (by default, per aircraft: the last 3,\n"
    "                     and the 20 most recent with an exceedance, a note or damage)\n"
    "  -f, --force        replace the page's and the table's file if they exist (each\n"
    "                     once it is whole: until then the old file stays as it was)\n"
    "  -q, --quiet        print nothing but failures\n"
    "  -h, --help         show this help and exit\n"
    "  -V, --version      show the version and exit\n"
    "\n"
    "Exit status: 0 when the page was written, 1 when it was written but a data file has\n"
    "damaged flights or header lines, 2 when a file could not be read or written (standard\n"
    "output included) or the command line is wrong, 128+N when signal N stopped it\n"
    "(nothing is left behind).\n";

constexpr tarvex::tools::ProgramTexts kTexts{kProgram, kHelp};

// The --output name that means standard output.
constexpr const char* kStandardOutput = "-";

enum LongOnly { kTable = 256, kAllCharts, kAircraft, kFlight };

struct Arguments {
    std::string output;
    std::string table;
    bool quiet = false;
    bool allCharts = false;
    bool force = false;
    std::vector<std::string> aircraft;
    std::vector<int> flights;
    std::vector<std::string> files;
    std::vector<std::string> namedAgain;
};

int FlightNumberOption(const char* value) {
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(value, &end, 10);
    if (*value == '\0' || *end != '\0' || errno != 0 || n < 0 || n > 65535) {
        tarvex::tools::UsageError(
            kTexts, std::string("--flight needs a flight number, not \"") + value + "\"");
    }
    return static_cast<int>(n);
}

// A file given twice (under one name or another) is read once.
void DropNamedAgain(Arguments& args) {
    std::vector<std::string> kept;
    std::vector<std::filesystem::path> seen;
    for (const std::string& name : args.files) {
        std::error_code error;
        std::filesystem::path path =
            std::filesystem::weakly_canonical(tarvex::PathFromText(name), error);
        if (error) path = tarvex::PathFromText(name);
        if (std::find(seen.begin(), seen.end(), path) != seen.end()) {
            args.namedAgain.push_back(name);
            continue;
        }
        seen.push_back(path);
        kept.push_back(name);
    }
    args.files = std::move(kept);
}

// An empty name would be the current folder itself (--output) or no file at all (--table).
std::string FileNameOption(const char* option, const char* value) {
    if (*value == '\0') {
        tarvex::tools::UsageError(kTexts, std::string(option) + " needs a file name, not \"\"");
    }
    return value;
}

// The first data file's name with its extension replaced by .html (the system's own path rules,
// so a Windows path with backslashes keeps its folder).
std::string DefaultOutputName(const std::string& dataFile) {
    return tarvex::TextFromPath(tarvex::PathFromText(dataFile).replace_extension(".html"));
}

Arguments ParseArguments(int argc, char** argv) {
    static const option longOptions[] = {
        {"output", required_argument, nullptr, 'o'},
        {"quiet", no_argument, nullptr, 'q'},
        {"table", required_argument, nullptr, kTable},
        {"all-charts", no_argument, nullptr, kAllCharts},
        {"aircraft", required_argument, nullptr, kAircraft},
        {"flight", required_argument, nullptr, kFlight},
        {"force", no_argument, nullptr, 'f'},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    Arguments args;
    const int first = tarvex::tools::ParseOptions(
        argc, argv, kTexts, "o:qf", longOptions, [&args](int c, const char* value) {
            if (c == 'o') args.output = FileNameOption("--output", value);
            if (c == 'q') args.quiet = true;
            if (c == 'f') args.force = true;
            if (c == kTable) args.table = FileNameOption("--table", value);
            if (c == kAllCharts) args.allCharts = true;
            if (c == kAircraft) args.aircraft.emplace_back(value);
            if (c == kFlight) args.flights.push_back(FlightNumberOption(value));
        });
    args.files = tarvex::ExpandWildcards(std::vector<std::string>(argv + first, argv + argc));
    if (args.files.empty()) tarvex::tools::UsageError(kTexts, "no data file given");
    if (args.output.empty()) args.output = DefaultOutputName(args.files.front());
    DropNamedAgain(args);
    return args;
}

void Complain(const std::string& file, const std::string& message) {
    tarvex::WriteText(stderr, std::string(kProgram) + ": " + file + ": " + message + "\n");
}

// Every data file is looked at before any is decoded, so one refusal names the file and why.
bool AllReadable(const std::vector<std::string>& files) {
    for (const std::string& name : files) {
        if (std::string refusal = tarvex::tools::DataFileRefusal(name); !refusal.empty()) {
            Complain(name, refusal);
            return false;
        }
    }
    return true;
}

bool HasDamage(const DataFileReport& file) {
    const DataFileInfo& info = file.info;
    if (info.badHeaderLines > 0 || info.headerIncomplete || info.shorterThanDirectory) return true;
    for (const FlightSummary& f : file.flights) {
        if (f.damage.Any()) return true;
    }
    return false;
}

std::size_t FlightsBeyondLimits(const DataFileReport& file) {
    std::size_t n = 0;
    for (const FlightSummary& f : file.flights) n += f.AnyBeyond() ? 1 : 0;
    return n;
}

namespace failure = tarvex::failure;
using tarvex::Failure;

// The first round: each flight summarised as it is decoded (its samples go at once). A file's
// flights may be summarised before the builder has started the file (the files before it still
// being taken), so they are summarised from the header the decoder saw.
class SummarySink final : public DataFileSink {
  public:
    SummarySink(ReportBuilder& builder, std::size_t file, std::size_t slots,
                tarvex::InterruptWatch& interrupts)
        : builder_(builder), file_(file), prepared_(slots), interrupts_(interrupts) {}
    void SeeHeader(const DataFileInfo& info) override { header_ = info; }
    void TakeHeader(const DataFileInfo& info) override { builder_.StartFile(info); }
    void PrepareFlight(const FlightSamples& flight, std::size_t slot) override {
        prepared_[slot] = ReportBuilder::Prepare(flight, header_, file_);
    }
    void TakeFlight(FlightSamples& flight, std::size_t slot) override {
        interrupts_.ThrowIfPending();
        builder_.TakeFlight(std::move(prepared_[slot]), flight);
        prepared_[slot] = PreparedFlight{};
    }

  private:
    ReportBuilder& builder_;
    std::size_t file_;
    DataFileInfo header_;
    std::vector<PreparedFlight> prepared_;
    tarvex::InterruptWatch& interrupts_;
};

// The second round: the charted flights of one file decoded again, their sections made side
// by side and handed on in the file's order, after the page's text that comes before them.
class SectionSink final : public DataFileSink {
  public:
    using Write = std::function<bool(const std::string&)>;
    SectionSink(const ReportBuilder& builder, std::size_t file, std::function<std::string()> before,
                std::size_t slots, tarvex::InterruptWatch& interrupts, Write write)
        : builder_(builder),
          summaries_(builder.Files()[file].flights),
          before_(std::move(before)),
          sections_(slots),
          interrupts_(interrupts),
          write_(std::move(write)) {}
    // Made here rather than at the start, so that the slots prepare the next flights meanwhile.
    void TakeHeader(const DataFileInfo&) override { Put(before_()); }
    bool Wanted(std::size_t index) const override {
        return index < summaries_.size() && summaries_[index].charted;
    }
    void PrepareFlight(const FlightSamples& flight, std::size_t slot) override {
        const FlightSummary& s = summaries_[static_cast<std::size_t>(flight.index)];
        if (flight.number != s.number || flight.SampleCount() != s.sampleCount) {
            throw DataFileUnreadable("changed while the report was being made");
        }
        sections_[slot] = builder_.FlightSection(s, flight);
    }
    void TakeFlight(FlightSamples&, std::size_t slot) override {
        interrupts_.ThrowIfPending();
        Put(sections_[slot]);
        sections_[slot].clear();
    }

    // A piece of the page could not be written: nothing more is made.
    struct WriteFailed {};

  private:
    void Put(const std::string& text) {
        if (!write_(text)) throw WriteFailed{};
    }
    const ReportBuilder& builder_;
    const std::vector<FlightSummary>& summaries_;
    std::function<std::string()> before_;
    std::vector<std::string> sections_;
    tarvex::InterruptWatch& interrupts_;
    Write write_;
};

// Flights decoded side by side: one per processor this process may use, at most
// kMaxWorkers, each holding at most two flights' samples, so memory stays bounded.
constexpr unsigned kMaxWorkers = 14;

unsigned Workers() {
    const auto n = static_cast<unsigned>(tarvex::UsableProcessorCount());
    return std::clamp(n, 1U, kMaxWorkers);
}

// The page's output files: created at the start, only where no file of that name is (so a
// name taken or not writable is refused before any work), and removed again unless the page
// and the table are finished. With --force each is written under a temporary name beside it
// and renamed over the old file once it is whole, so a run that fails leaves the old file.
class PageFiles {
  public:
    explicit PageFiles(const Arguments& args)
        : args_(args), files_(tarvex::MakeSystemFileSystem()) {}
    ~PageFiles() {
        files_->CloseAll();
        for (const Output& output : outputs_) {
            if (!output.kept) Remove(output.written);
        }
    }
    tarvex::FileSystem& Files() { return *files_; }

    bool Start() {
        if (ToStandardOutput()) {
            tarvex::MakeStandardOutputBinary();
        } else if (!Create(kPage, args_.output, "--output")) {
            return false;
        }
        return args_.table.empty() || Create(kTable, args_.table, "--table");
    }

    // A piece of the page, in order; false once one could not be written.
    bool Put(const std::string& text) {
        if (code_ == failure::kNone) code_ = Put(text, pageBytes_);
        return code_ == failure::kNone;
    }
    std::size_t PageBytes() const { return pageBytes_; }
    bool FinishPage() {
        if (ToStandardOutput()) return Printed(code_);
        return Finish(kPage, code_, args_.output);
    }

    bool WriteTable(const ReportBuilder& builder) {
        if (args_.table.empty()) return true;
        Failure code = files_->Write(kTable, FlightTableCsvHeading());
        for (const AircraftHistory& aircraft : builder.Aircraft()) {
            for (std::size_t i : aircraft.files) {
                if (code != failure::kNone) break;
                code =
                    files_->Write(kTable, FlightTableCsvRows(builder.Files()[i], builder.Files()));
            }
        }
        return Finish(kTable, code, args_.table);
    }

    // Both outputs are whole: a file written under a temporary name takes the place of the
    // old one, and they stay.
    bool Keep() {
        for (Output& output : outputs_) {
            if (output.written == output.name) continue;
            std::error_code error;
            std::filesystem::rename(tarvex::PathFromText(output.written),
                                    tarvex::PathFromText(output.name), error);
            if (error) {
                Complain(output.name, "cannot be replaced: " + error.message());
                return false;
            }
            output.kept = true;  // the user's file now, whatever follows
        }
        for (Output& output : outputs_) output.kept = true;
        return true;
    }

  private:
    // A file the user named, and the name it is written under until it is whole.
    struct Output {
        std::string name;
        std::string written;
        bool kept = false;
    };

    // A file that was to go and stays is named, so that nobody takes it for a finished one.
    void Remove(const std::string& name) {
        if (const Failure code = files_->Delete(name); code != failure::kNone) {
            Complain(name,
                     "cannot be removed (" + std::string(tarvex::FileFailureReason(code)) + ")");
        }
    }
    bool Fail(const std::string& name, Failure code) {
        Complain(name, std::string(tarvex::FileFailureReason(code)));
        return false;
    }
    // Creates base + tag + N + ".tmp" for the first N from 0 whose name is free.
    Failure CreateBeside(tarvex::Channel channel, const std::string& base, const char* tag,
                         std::string& made) {
        for (int n = 0; n < 100; ++n) {
            made = base + tag + std::to_string(n) + ".tmp";
            const Failure code = files_->CreateNew(channel, made);
            if (code != failure::kFileExists) return code;
        }
        return failure::kFileExists;
    }
    bool Create(tarvex::Channel channel, const std::string& name, const char* option) {
        Output output{name, name, false};
        if (args_.force && !Replaceable(name)) return false;
        const Failure code = args_.force ? CreateBeside(channel, name, ".new", output.written)
                                         : files_->CreateNew(channel, name);
        if (code == failure::kFileExists) {
            Complain(name, args_.force
                               ? "no free name for its temporary file"
                               : std::string("exists already; it is kept (choose another ") +
                                     option + " or give --force)");
            return false;
        }
        if (code != failure::kNone) return Fail(name, code);
        outputs_.push_back(output);
        return true;
    }
    // Only a file is replaced: a folder or a device of the name is refused before any work.
    static bool Replaceable(const std::string& name) {
        std::error_code error;
        const auto type = std::filesystem::status(tarvex::PathFromText(name), error).type();
        if (type == std::filesystem::file_type::not_found ||
            type == std::filesystem::file_type::regular) {
            return true;
        }
        Complain(name, "is not a file; it is kept");
        return false;
    }
    // The file written whole and closed, or the failure named after the user's file.
    bool Finish(tarvex::Channel channel, Failure code, const std::string& name) {
        if (code == failure::kNone && args_.force) code = files_->Sync(channel);
        if (const Failure closed = files_->Close(channel); code == failure::kNone) {
            code = closed;
        }
        return code == failure::kNone || Fail(name, code);
    }
    Failure Put(const std::string& text, std::size_t& pageBytes) {
        return PutBytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), pageBytes);
    }
    Failure PutBytes(const std::uint8_t* bytes, std::size_t count, std::size_t& pageBytes) {
        pageBytes += count;
        if (!ToStandardOutput()) return files_->Write(kPage, bytes, count);
        // A reader that has gone ends the page at once; Printed says why.
        if (std::fwrite(bytes, 1, count, stdout) == count) return failure::kNone;
        standardOutputError_ = errno;
        return failure::kDeviceIo;
    }
    bool ToStandardOutput() const { return args_.output == kStandardOutput; }
    bool Printed(Failure code) {
        if (code == failure::kNone && standardOutputError_ == 0 &&
            (std::fflush(stdout) != 0 || std::ferror(stdout))) {
            standardOutputError_ = errno != 0 ? errno : EIO;
        }
        if (standardOutputError_ != 0) {
            std::fprintf(stderr, "%s: standard output: %s\n", kProgram,
                         std::strerror(standardOutputError_));
            return false;
        }
        return code == failure::kNone || Fail(args_.output, code);
    }
    // The page and the table are written at once.
    static constexpr tarvex::Channel kPage = tarvex::Channel::Download;
    static constexpr tarvex::Channel kTable = tarvex::CsvChannel(1);

    const Arguments& args_;
    std::unique_ptr<tarvex::FileSystem> files_;
    std::vector<Output> outputs_;
    int standardOutputError_ = 0;
    Failure code_ = failure::kNone;
    std::size_t pageBytes_ = 0;
};

// The summary's lines, written in one go; false, having said why on standard error, when they
// could not be.
bool PrintSummary(std::FILE* stream, const std::string& text) {
    errno = 0;
    if (tarvex::WriteText(stream, text) && std::fflush(stream) == 0 && !std::ferror(stream)) {
        return true;
    }
    const int error = errno != 0 ? errno : EIO;
    const char* name = stream == stdout ? "standard output" : "standard error";
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, name, std::strerror(error));
    return false;
}

}  // namespace

bool HasDamage(const AircraftHistory& aircraft, const std::vector<DataFileReport>& files) {
    return std::any_of(aircraft.files.begin(), aircraft.files.end(),
                       [&files](std::size_t i) { return HasDamage(files[i]); });
}

// The first round over every data file: each flight summarised.
bool Summarise(const Arguments& args, ReportBuilder& builder, DataFileDecoder& decoder,
               tarvex::InterruptWatch& interrupts) {
    std::vector<std::unique_ptr<SummarySink>> sinks;
    for (std::size_t i = 0; i < args.files.size(); ++i) {
        sinks.push_back(std::make_unique<SummarySink>(builder, i, decoder.SlotCount(), interrupts));
    }
    try {
        const std::vector<DataFileInfo> infos = decoder.DecodeFiles(
            args.files, [&sinks](std::size_t i) -> DataFileSink& { return *sinks[i]; });
        for (std::size_t i = 0; i < infos.size(); ++i) builder.FinishFile(i, infos[i]);
    } catch (const DataFileUnreadableAt& e) {
        Complain(args.files[e.file], e.what());
        return false;
    }
    for (const std::string& name : args.namedAgain) builder.NoteNamedAgain(name);
    builder.Finish();
    for (const std::string& id : builder.AircraftNotFound()) {
        Complain("--aircraft " + id, "no data file names this aircraft");
    }
    return builder.AircraftNotFound().empty();
}

// The data files in the page's order, each with the page's text before its charts: the end of
// the file before, where the aircraft changes the end of the last one and the start (the
// history) of the next, then the file's header, table and damage.
struct PagePart {
    std::size_t file = 0;
    std::size_t aircraft = 0;
    bool firstOfAircraft = false;
};

std::vector<PagePart> PageParts(const ReportBuilder& builder) {
    std::vector<PagePart> parts;
    for (std::size_t a = 0; a < builder.Aircraft().size(); ++a) {
        for (std::size_t i : builder.Aircraft()[a].files) {
            parts.push_back({i, a, i == builder.Aircraft()[a].files.front()});
        }
    }
    return parts;
}

std::string TextBefore(const ReportBuilder& builder, const PagePart& part, bool first) {
    std::string text = first ? std::string() : ReportBuilder::FileEnd();
    if (part.firstOfAircraft) {
        if (!first) text += ReportBuilder::AircraftEnd();
        text += builder.AircraftStart(part.aircraft);
    }
    return text + builder.FileStart(part.file);
}

// The page in order: per aircraft its history, then per data file its tables and the
// sections of its charted flights, decoded again, each file's beside the next's.
bool WritePage(const Arguments& args, const ReportBuilder& builder, PageFiles& out,
               DataFileDecoder& decoder, tarvex::InterruptWatch& interrupts) {
    if (!out.Put(builder.PageStart())) return out.FinishPage();
    const std::vector<PagePart> parts = PageParts(builder);
    std::vector<std::string> paths;
    std::vector<std::unique_ptr<SectionSink>> sinks;
    const auto write = [&out](const std::string& text) { return out.Put(text); };
    for (const PagePart& part : parts) {
        paths.push_back(args.files[part.file]);
        auto before = [&builder, &part, first = paths.size() == 1] {
            return TextBefore(builder, part, first);
        };
        sinks.push_back(std::make_unique<SectionSink>(builder, part.file, before,
                                                      decoder.SlotCount(), interrupts, write));
    }
    try {
        decoder.DecodeFiles(paths, [&sinks](std::size_t n) -> DataFileSink& { return *sinks[n]; });
    } catch (const DataFileUnreadableAt& e) {
        Complain(paths[e.file], e.what());
        return false;
    } catch (const SectionSink::WriteFailed&) {
        return out.FinishPage();
    }
    if (!parts.empty()) out.Put(ReportBuilder::FileEnd() + ReportBuilder::AircraftEnd());
    out.Put(ReportBuilder::PageEnd());
    return out.FinishPage();
}

// Once the page and the table are kept and everything is said, nothing is left to do but to
// take the work apart: joining the decoding threads, unmapping their stacks and freeing every
// flight's summary took 2.5-3.5 ms of a 90 ms report, all on one thread. The system does it
// at once.
[[noreturn]] void EndAtOnce(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

// A stop request leaves through InterruptRequested, between flights: the files made so far
// are removed on the way out.
int MakeReport(const Arguments& args, tarvex::InterruptWatch& interrupts) {
    PageFiles out(args);
    if (!out.Start()) return kExitFailure;
    PageOptions options;
    options.allCharts = args.allCharts;
    options.aircraft = args.aircraft;
    options.flightsCharted = args.flights;
    ReportBuilder builder(options);
    DataFileDecoder decoder(Workers());
    if (!Summarise(args, builder, decoder, interrupts)) return kExitFailure;
    interrupts.ThrowIfPending();
    if (!WritePage(args, builder, out, decoder, interrupts)) return kExitFailure;
    if (!out.WriteTable(builder)) return kExitFailure;
    if (!out.Keep()) return kExitFailure;
    int status = kExitWritten;
    for (const AircraftHistory& aircraft : builder.Aircraft()) {
        if (HasDamage(aircraft, builder.Files())) status = kExitDataFaults;
    }
    if (args.quiet) EndAtOnce(status);
    // Beside a page on standard output, the summary goes to standard error.
    std::FILE* summary = args.output == kStandardOutput ? stderr : stdout;
    std::string text;
    for (const AircraftHistory& aircraft : builder.Aircraft()) {
        for (std::size_t i : aircraft.files) {
            const DataFileReport& r = builder.Files()[i];
            text += r.info.fileName + ": " + std::to_string(r.flights.size()) + " flight" +
                    (r.flights.size() == 1 ? "" : "s") + ", " +
                    std::to_string(FlightsBeyondLimits(r)) + " beyond an alarm limit" +
                    (HasDamage(r) ? ", damaged data listed" : "") + "\n";
        }
    }
    for (const std::string& name : args.namedAgain) text += name + ": given again, read once\n";
    const bool printed = args.output == kStandardOutput;
    text += "wrote " + (printed ? std::string("standard output") : args.output) + " (" +
            std::to_string(out.PageBytes()) + " bytes)\n";
    if (!args.table.empty()) text += "wrote " + args.table + "\n";
    if (!PrintSummary(summary, text)) return kExitFailure;
    EndAtOnce(status);
}

int main(int argc, char** argv) {
    tarvex::ProgramArguments arguments(argc, argv);
    const Arguments args = ParseArguments(arguments.Count(), arguments.Values());
    if (!AllReadable(args.files)) return kExitFailure;
    // Before any thread, so that every decoding thread leaves the signals to this one.
    const std::unique_ptr<tarvex::InterruptWatch> interrupts = tarvex::WatchInterrupts();
    try {
        return MakeReport(args, *interrupts);
    } catch (const tarvex::InterruptRequested& interrupt) {
        std::fprintf(stderr, "%s: %s: no page written\n", kProgram,
                     tarvex::InterruptName(interrupt.signal).c_str());
        return kExitSignalBase + interrupt.signal;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory: no page written\n", kProgram);
        return kExitFailure;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s: no page written\n", kProgram, e.what());
        return kExitFailure;
    }
}

// tarvex-report: one HTML page of charts and alarm exceedances for the flights of data files,
// decoded directly (no CSV files are read or written).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/failure_codes.h"
#include "platform/interrupts.h"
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
    "Writes one HTML page with, for the flights of each DATAFILE, the peaks, the time spent\n"
    "beyond the monitor's alarm limits and charts of the engine values. The page needs no\n"
    "network and prints on A4 or Letter. No CSV file is read or written.\n"
    "\n"
    "  -o, --output FILE  write the page to FILE (default: the first DATAFILE's name with\n"
    "                     .html); an existing file is never replaced; - writes it to\n"
    "                     standard output (and the summary to standard error)\n"
    "      --table FILE   also write the flights table to FILE as CSV (a row per flight\n"
    "                     and engine); an existing file is never replaced\n"
    "      --all-charts   chart every flight (by default: the flights with an exceedance,\n"
    "                     a note or damage, and the last 3 of each data file)\n"
    "  -q, --quiet        print nothing but failures\n"
    "  -h, --help         show this help and exit\n"
    "  -V, --version      show the version and exit\n"
    "\n"
    "Exit status: 0 when the page was written, 1 when it was written but a data file has\n"
    "damaged flights or header lines, 2 when a file could not be read or written or the\n"
    "command line is wrong, 128+N when signal N stopped it (nothing is left behind).\n";

constexpr tarvex::tools::ProgramTexts kTexts{kProgram, kHelp};

// The --output name that means standard output.
constexpr const char* kStandardOutput = "-";

enum LongOnly { kTable = 256, kAllCharts };

struct Arguments {
    std::string output;
    std::string table;
    bool quiet = false;
    bool allCharts = false;
    std::vector<std::string> files;
};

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
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    Arguments args;
    const int first = tarvex::tools::ParseOptions(argc, argv, kTexts, "o:q", longOptions,
                                                  [&args](int c, const char* value) {
                                                      if (c == 'o') args.output = value;
                                                      if (c == 'q') args.quiet = true;
                                                      if (c == kTable) args.table = value;
                                                      if (c == kAllCharts) args.allCharts = true;
                                                  });
    args.files = tarvex::ExpandWildcards(std::vector<std::string>(argv + first, argv + argc));
    if (args.files.empty()) tarvex::tools::UsageError(kTexts, "no data file given");
    if (args.output.empty()) args.output = DefaultOutputName(args.files.front());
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

// Takes each flight as it is decoded: its summary stays, its charts section goes at once to a
// file of sections beside the page, so memory does not grow with the flights.
class ReportSink final : public DataFileSink {
  public:
    ReportSink(ReportBuilder& builder, tarvex::FileSystem& files, std::size_t& sectionBytes,
               unsigned workers, tarvex::InterruptWatch& interrupts)
        : builder_(builder),
          files_(files),
          sectionBytes_(sectionBytes),
          prepared_(workers),
          interrupts_(interrupts) {}
    void TakeHeader(const DataFileInfo& info) override { builder_.StartFile(info); }
    void PrepareFlight(const FlightSamples& flight, std::size_t slot) override {
        prepared_[slot] = builder_.Prepare(flight);
    }
    void TakeFlight(FlightSamples& flight, std::size_t slot) override {
        interrupts_.ThrowIfPending();
        const std::string section = builder_.TakeFlight(std::move(prepared_[slot]), flight);
        prepared_[slot] = PreparedFlight{};
        if (section.empty() || code_ != failure::kNone) return;
        code_ = files_.Write(tarvex::Channel::Csv, section);
        sectionBytes_ += section.size();
    }
    std::uint16_t Failure() const { return code_; }

  private:
    ReportBuilder& builder_;
    tarvex::FileSystem& files_;
    std::size_t& sectionBytes_;
    std::vector<PreparedFlight> prepared_;
    tarvex::InterruptWatch& interrupts_;
    std::uint16_t code_ = failure::kNone;
};

// Flights decoded side by side: one per processor, at most kMaxWorkers, each holding one
// flight's samples, so memory stays bounded.
constexpr unsigned kMaxWorkers = 14;

unsigned Workers() {
    const unsigned n = std::thread::hardware_concurrency();
    return std::clamp(n, 1U, kMaxWorkers);
}

// The page's output files: created at the start, only where no file of that name is (so a
// name taken or not writable is refused before any work), and removed again unless the page
// and the table are finished.
class PageFiles {
  public:
    explicit PageFiles(const Arguments& args)
        : args_(args), files_(tarvex::MakeSystemFileSystem()) {}
    ~PageFiles() {
        files_->CloseAll();
        if (!sectionsName_.empty()) files_->Delete(sectionsName_);
        if (finished_) return;
        for (const std::string* name : created_) files_->Delete(*name);
    }
    tarvex::FileSystem& Files() { return *files_; }

    bool Start() {
        if (ToStandardOutput()) {
            tarvex::MakeStandardOutputBinary();
        } else if (!Create(kPage, args_.output, "--output")) {
            return false;
        }
        if (!args_.table.empty() && !Create(kTable, args_.table, "--table")) return false;
        for (int n = 0; n < 100; ++n) {
            const std::string name = SectionsBase() + ".sections" + std::to_string(n) + ".tmp";
            const std::uint16_t code = files_->CreateNew(kSections, name);
            if (code == failure::kFileExists) continue;
            if (code != failure::kNone) return Fail(name, code);
            sectionsName_ = name;
            return true;
        }
        Complain(args_.output, "no free name for its temporary sections file");
        return false;
    }

    // The page: its start, then per data file its tables and its sections from the sections
    // file, then its end.
    bool WritePage(const ReportBuilder& builder, const std::vector<std::size_t>& sectionBytes,
                   std::size_t& pageBytes) {
        std::uint16_t code = files_->Close(kSections);
        if (code != failure::kNone) return Fail(sectionsName_, code);
        code = files_->OpenForReading(kSectionsBack, sectionsName_);
        if (code != failure::kNone) return Fail(sectionsName_, code);
        code = Put(builder.PageStart(), pageBytes);
        for (std::size_t i = 0; i < sectionBytes.size() && code == failure::kNone; ++i) {
            code = Put(builder.FileStart(i), pageBytes);
            if (code == failure::kNone) code = CopySections(sectionBytes[i], pageBytes);
            if (code == failure::kNone) code = Put(ReportBuilder::FileEnd(), pageBytes);
        }
        if (code == failure::kNone) code = Put(ReportBuilder::PageEnd(), pageBytes);
        if (ToStandardOutput()) return code == failure::kNone && Printed();
        if (const std::uint16_t closed = files_->Close(kPage); code == failure::kNone)
            code = closed;
        return code == failure::kNone || Fail(args_.output, code);
    }

    bool WriteTable(const ReportBuilder& builder) {
        if (args_.table.empty()) return true;
        std::uint16_t code = files_->Write(kTable, FlightTableCsvHeading());
        for (const DataFileReport& file : builder.Files()) {
            if (code == failure::kNone) {
                code = files_->Write(kTable, FlightTableCsvRows(file, builder.Files()));
            }
        }
        if (const std::uint16_t closed = files_->Close(kTable); code == failure::kNone)
            code = closed;
        return code == failure::kNone || Fail(args_.table, code);
    }

    // Both outputs are whole: they stay.
    void Finish() { finished_ = true; }

  private:
    bool Fail(const std::string& name, std::uint16_t code) {
        Complain(name, std::string(tarvex::FileFailureReason(code)));
        return false;
    }
    bool Create(tarvex::Channel channel, const std::string& name, const char* option) {
        const std::uint16_t code = files_->CreateNew(channel, name);
        if (code == failure::kFileExists) {
            Complain(name,
                     std::string("exists already; it is kept (choose another ") + option + ")");
            return false;
        }
        if (code != failure::kNone) return Fail(name, code);
        created_.push_back(&name);
        return true;
    }
    std::uint16_t Put(const std::string& text, std::size_t& pageBytes) {
        return PutBytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), pageBytes);
    }
    std::uint16_t PutBytes(const std::uint8_t* bytes, std::size_t count, std::size_t& pageBytes) {
        pageBytes += count;
        if (!ToStandardOutput()) return files_->Write(kPage, bytes, count);
        std::fwrite(bytes, 1, count, stdout);
        return failure::kNone;  // a failed write is told once, at the end, by Printed()
    }
    bool ToStandardOutput() const { return args_.output == kStandardOutput; }
    // With the page on standard output the temporary file is named after the first data file's
    // page, in the working folder, as a named page's is.
    std::string SectionsBase() const {
        return ToStandardOutput() ? DefaultOutputName(args_.files.front()) : args_.output;
    }
    static bool Printed() { return tarvex::tools::FinishStandardOutput(kProgram); }
    std::uint16_t CopySections(std::size_t bytes, std::size_t& pageBytes) {
        std::vector<std::uint8_t> buffer(1 << 16);
        while (bytes > 0) {
            std::size_t got = 0;
            const std::size_t want = std::min(bytes, buffer.size());
            if (const std::uint16_t code = files_->Read(kSectionsBack, buffer.data(), want, got)) {
                return code;
            }
            if (got == 0) return failure::kReadPastEnd;
            if (const std::uint16_t code = PutBytes(buffer.data(), got, pageBytes)) return code;
            bytes -= got;
        }
        return failure::kNone;
    }

    // The page and the table are written at once; the sections are gathered (a CSV channel)
    // and read back on the data file's channel, which the decoding does not use.
    static constexpr tarvex::Channel kPage = tarvex::Channel::Download;
    static constexpr tarvex::Channel kTable = tarvex::CsvChannel(1);
    static constexpr tarvex::Channel kSections = tarvex::Channel::Csv;
    static constexpr tarvex::Channel kSectionsBack = tarvex::Channel::Data;

    const Arguments& args_;
    std::unique_ptr<tarvex::FileSystem> files_;
    std::vector<const std::string*> created_;
    std::string sectionsName_;
    bool finished_ = false;
};

}  // namespace

// A stop request leaves through InterruptRequested, between flights: the files made so far
// are removed on the way out.
int MakeReport(const Arguments& args, tarvex::InterruptWatch& interrupts) {
    PageFiles out(args);
    if (!out.Start()) return kExitFailure;
    PageOptions options;
    options.allCharts = args.allCharts;
    ReportBuilder builder(options);
    std::vector<std::size_t> sectionBytes;
    const unsigned workers = Workers();
    DataFileDecoder decoder(workers);
    int status = kExitWritten;
    for (const std::string& name : args.files) {
        sectionBytes.push_back(0);
        ReportSink sink(builder, out.Files(), sectionBytes.back(), workers, interrupts);
        DataFileInfo info;
        try {
            info = decoder.Decode(name, sink);
        } catch (const DataFileUnreadable& e) {
            Complain(name, e.what());
            return kExitFailure;
        }
        if (sink.Failure() != failure::kNone) {
            Complain(args.output, std::string(tarvex::FileFailureReason(sink.Failure())));
            return kExitFailure;
        }
        builder.FinishFile(info);
        if (HasDamage(builder.Files().back())) status = kExitDataFaults;
    }
    std::size_t pageBytes = 0;
    interrupts.ThrowIfPending();
    if (!out.WritePage(builder, sectionBytes, pageBytes)) return kExitFailure;
    if (!out.WriteTable(builder)) return kExitFailure;
    out.Finish();
    if (!args.quiet) {
        // Beside a page on standard output, the summary goes to standard error.
        std::FILE* summary = args.output == kStandardOutput ? stderr : stdout;
        for (const DataFileReport& r : builder.Files()) {
            tarvex::WriteText(summary, r.info.fileName + ": " + std::to_string(r.flights.size()) +
                                           " flight" + (r.flights.size() == 1 ? "" : "s") + ", " +
                                           std::to_string(FlightsBeyondLimits(r)) +
                                           " beyond an alarm limit" +
                                           (HasDamage(r) ? ", damaged data listed" : "") + "\n");
        }
        const bool printed = args.output == kStandardOutput;
        tarvex::WriteText(summary, "wrote " +
                                       (printed ? std::string("standard output") : args.output) +
                                       " (" + std::to_string(pageBytes) + " bytes)\n");
        if (!args.table.empty()) tarvex::WriteText(summary, "wrote " + args.table + "\n");
    }
    return status;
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
    }
}

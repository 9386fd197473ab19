// tarvex-report: one HTML page of charts and alarm exceedances for the flights of data files,
// decoded directly (no CSV files are read or written).
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/failure_codes.h"
#include "platform/system.h"
#include "report/flight_samples_from_file.h"
#include "report/report_page.h"
#include "tools/command_line.h"
#include "tools/standard_output.h"

namespace {

using namespace tarvex::report;

constexpr const char* kProgram = "tarvex-report";

constexpr int kExitWritten = 0;
constexpr int kExitDataFaults = 1;
constexpr int kExitFailure = 2;

constexpr const char* kHelp =
    "Usage: tarvex-report [OPTION]... DATAFILE...\n"
    "Writes one HTML page with, for the flights of each DATAFILE, the peaks, the time spent\n"
    "beyond the monitor's alarm limits and charts of the engine values. The page needs no\n"
    "network and prints on A4 or Letter. No CSV file is read or written.\n"
    "\n"
    "  -o, --output FILE  write the page to FILE (default: the first DATAFILE's name with\n"
    "                     .html); an existing file is never replaced; - writes it to\n"
    "                     standard output (and the summary to standard error)\n"
    "  -q, --quiet        print nothing but failures\n"
    "  -h, --help         show this help and exit\n"
    "  -V, --version      show the version and exit\n"
    "\n"
    "Exit status: 0 when the page was written, 1 when it was written but a data file has\n"
    "damaged flights or header lines, 2 when a file could not be read or written or the\n"
    "command line is wrong.\n";

constexpr tarvex::tools::ProgramTexts kTexts{kProgram, kHelp};

// The --output name that means standard output.
constexpr const char* kStandardOutput = "-";

struct Arguments {
    std::string output;
    bool quiet = false;
    std::vector<std::string> files;
};

// The first data file's name with its extension replaced by .html (the system's own path rules,
// so a Windows path with backslashes keeps its folder).
std::string DefaultOutputName(const std::string& dataFile) {
    return std::filesystem::path(dataFile).replace_extension(".html").string();
}

Arguments ParseArguments(int argc, char** argv) {
    static const option longOptions[] = {
        {"output", required_argument, nullptr, 'o'},
        {"quiet", no_argument, nullptr, 'q'},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    Arguments args;
    const int first = tarvex::tools::ParseOptions(argc, argv, kTexts, "o:q", longOptions,
                                                  [&args](int c, const char* value) {
                                                      if (c == 'o') args.output = value;
                                                      if (c == 'q') args.quiet = true;
                                                  });
    for (int i = first; i < argc; ++i) args.files.emplace_back(argv[i]);
    if (args.files.empty()) tarvex::tools::UsageError(kTexts, "no data file given");
    if (args.output.empty()) args.output = DefaultOutputName(args.files.front());
    return args;
}

// Every data file is looked at before any is decoded, so one refusal names the file and why.
bool AllReadable(const std::vector<std::string>& files) {
    for (const std::string& name : files) {
        if (std::string refusal = tarvex::tools::DataFileRefusal(name); !refusal.empty()) {
            std::fprintf(stderr, "%s: %s: %s\n", kProgram, name.c_str(), refusal.c_str());
            return false;
        }
    }
    return true;
}

void Complain(const std::string& file, const std::string& message) {
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, file.c_str(), message.c_str());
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
    for (const FlightSummary& f : file.flights) {
        for (std::size_t count : f.stats.samplesBeyond) {
            if (count > 0) {
                ++n;
                break;
            }
        }
    }
    return n;
}

// Keeps each flight's summary as it comes; its samples go with it.
class ReportSink final : public DataFileSink {
  public:
    explicit ReportSink(DataFileReport& report) : report_(report) {}
    void TakeHeader(const DataFileInfo& info) override { report_.info = info; }
    void TakeFlight(FlightSamples&& flight) override {
        report_.flights.push_back(SummariseFlight(flight, report_.info));
    }

  private:
    DataFileReport& report_;
};

// Creates the page's file exclusively, through the program's own file layer (binary on every
// system): an existing file is never written to, and a cut-off page is not left behind.
bool WritePage(const std::string& name, const std::string& page) {
    if (name == kStandardOutput) return tarvex::tools::PrintWhole(kProgram, page);
    namespace failure = tarvex::failure;
    std::unique_ptr<tarvex::FileSystem> files = tarvex::MakeSystemFileSystem();
    std::uint16_t code = files->CreateNew(tarvex::Channel::Download, name);
    if (code == failure::kFileExists) {
        Complain(name, "exists already; it is kept (choose another --output)");
        return false;
    }
    if (code == failure::kNone) {
        code = files->Write(tarvex::Channel::Download, page);
        if (std::uint16_t closed = files->Close(tarvex::Channel::Download); code == 0)
            code = closed;
        if (code != failure::kNone) files->Delete(name);
    }
    if (code != failure::kNone) {
        Complain(name, std::string(tarvex::FileFailureReason(code)));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const Arguments args = ParseArguments(argc, argv);
    if (!AllReadable(args.files)) return kExitFailure;
    std::vector<DataFileReport> reports;
    int status = kExitWritten;
    for (const std::string& name : args.files) {
        DataFileReport report;
        ReportSink sink(report);
        try {
            report.info = DecodeDataFile(name, sink);
        } catch (const DataFileUnreadable& e) {
            Complain(name, e.what());
            return kExitFailure;
        }
        if (HasDamage(report)) status = kExitDataFaults;
        reports.push_back(std::move(report));
    }
    const std::string page = ReportPage(reports);
    if (!WritePage(args.output, page)) return kExitFailure;
    if (!args.quiet) {
        // Beside a page on standard output, the summary goes to standard error.
        std::FILE* summary = args.output == kStandardOutput ? stderr : stdout;
        for (const DataFileReport& r : reports) {
            std::fprintf(summary, "%s: %zu flight%s, %zu beyond an alarm limit%s\n",
                         r.info.fileName.c_str(), r.flights.size(),
                         r.flights.size() == 1 ? "" : "s", FlightsBeyondLimits(r),
                         HasDamage(r) ? ", damaged data listed" : "");
        }
        const bool printed = args.output == kStandardOutput;
        std::fprintf(summary, "wrote %s (%zu bytes)\n",
                     printed ? "standard output" : args.output.c_str(), page.size());
    }
    return status;
}

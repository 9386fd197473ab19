// tarvex-sample: writes a generated data file, for trying the program and for tests.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "generator/data_file_generator.h"
#include "platform/failure_codes.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/program_text.h"
#include "platform/system.h"
#include "tools/command_line.h"
#include "tools/standard_output.h"

namespace {

namespace failure = tarvex::failure;
using tarvex::Failure;

// Leads the messages Stopped, Write and WriteOutput put on standard error, and reaches the option
// parser through kTexts.
constexpr const char* kProgram = "tarvex-sample";

// A file that exists, cannot be written or could not all be printed, as a wrong command line.
constexpr int kExitFailure = 2;
// Stopped adds the signal's number to this: SIGINT, which is 2, ends the program with status 130.
constexpr int kExitSignalBase = 128;

// The ranges and defaults are repeated here by hand and nothing ties them to the code, so a change
// to GeneratorOptions or to the checks below has to be carried over into this text.
constexpr const char* kHelp =
    "Usage: tarvex-sample [OPTION]... --output FILE\n"
    "Writes a data file of generated flights, as an engine monitor downloads it.\n"
    "\n"
    "  -n, --flights N           number of flights, 0 to 129 (default 3)\n"
    "  -b, --bytes-per-flight B  approximate bytes per flight, 128 to 130000 (default 4000)\n"
    "  -t, --twin                a twin-engine monitor (model 760)\n"
    "  -s, --seed S              seed of the generated values (default 1)\n"
    "      --first-flight N      number of the first flight (default 1)\n"
    "      --no-fuel             flights without fuel flow\n"
    "      --date YYYY-MM-DD     the first flight's date, 1900-01-01 to 2027-12-31 (default\n"
    "                            2003-03-15); later flights start 2.5 hours apart\n"
    "      --first-date YYYY-MM-DD  the same as --date\n"
    "      --day D               the first flight's day of March 2003, 1 to 28\n"
    "      --aircraft ID         the aircraft identification in the file's header (default\n"
    "                            N4471T): printable ASCII without , or *, at most 248 of them\n"
    "      --exceedances         every fourth flight crosses an alarm limit: a hot cylinder,\n"
    "                            an oil temperature rise with an oil pressure drop, or shock\n"
    "                            cooling on the descent\n"
    "      --trend CYL:RATE      cylinder CYL's (1 to 6) cruise CHT drifts by RATE degrees F\n"
    "                            a flight (-10 to 10), by flight number: flight N is\n"
    "                            (N - 1) x RATE warmer than flight 1; may be given for\n"
    "                            several cylinders (a twin: the left engine's)\n"
    "      --oil-pressure-trend RATE  the oil pressure drifts by RATE psi a flight (-2 to\n"
    "                            2), by flight number the same way\n"
    "      --lean-test ORDER     a lean test in each flight's cruise, the cylinders peaking\n"
    "                            in ORDER (e.g. 2,5,1,3,6,4: each of 1 to 6 once); a twin:\n"
    "                            LEFT/RIGHT orders, or one for both engines\n"
    "      --lean-test-flight N  the lean test in flight number N only\n"
    "  -o, --output FILE         the file to write; an existing file is kept; - writes\n"
    "                            the data file to standard output\n"
    "  -f, --force               replace FILE if it exists\n"
    "  -h, --help                show this help and exit\n"
    "  -V, --version             show the version and exit\n"
    "\n"
    "Exit status: 0 when the file was written, 2 when FILE exists (without --force), it or\n"
    "standard output could not be written (no file is left half-written) or the command\n"
    "line is wrong, 128+N when signal N stopped it.\n";

constexpr tarvex::tools::ProgramTexts kTexts{kProgram, kHelp};

// Number is chosen to suit the field being filled, such as std::uint16_t for --first-flight. The
// option text only names the value in messages, so it may be a phrase like "--trend's cylinder".
template <typename Number>
Number ParseNumber(const char* text, const char* option) {
    return tarvex::tools::NumberOption<Number>(kTexts, option, text);
}

// What the command line asked for. TakeOption writes only the fields whose options were given, so
// the initial values in GeneratorOptions stand for the rest.
struct Arguments {
    tarvex::sample::GeneratorOptions generator;
    std::string output;
    bool force = false;
    // --day and --date fill the same year, month and day fields, so the generator options cannot
    // show which of them was used. These two flags let ParseArguments refuse the pair.
    bool dayGiven = false;
    bool dateGiven = false;
};

// Codes for the options without a short letter. They start at 256, above the value of any one-byte
// character, so they cannot collide with 'n' or 'o' in TakeOption's switch.
enum LongOnly {
    kFirstFlight = 256,
    kNoFuel,
    kExceedances,
    kDay,
    kDate,
    kAircraft,
    kTrend,
    kOilPressureTrend,
    kLeanTest,
    kLeanTestFlight
};

double ParseRate(const std::string& text, const char* option) {
    return ParseNumber<double>(text.c_str(), option);
}

// "CYL:RATE": a cylinder 1 to 6 and its drift; the generator judges the rate.
void TakeTrend(tarvex::sample::GeneratorOptions& g, const std::string& text) {
    const std::size_t colon = text.find(':');
    // The steps below rely on UsageError not returning: with colon at npos, colon + 1 would wrap
    // to 0 and the whole text would be read as the rate.
    if (colon == std::string::npos) {
        tarvex::tools::UsageError(kTexts, "--trend must be CYL:RATE: '" + text + "'");
    }
    const int cylinder = ParseNumber<int>(text.substr(0, colon).c_str(), "--trend's cylinder");
    // Has to come before the array is indexed: cylinder 0 would turn into index -1, a huge number
    // once cast to std::size_t.
    if (cylinder < 1 || cylinder > 6) {
        tarvex::tools::UsageError(kTexts, "--trend's cylinder must be 1 to 6: '" + text + "'");
    }
    // Cylinders count from 1 and the array from 0, so "3:1.5" stores 1.5 at index 2. Repeating the
    // option for another cylinder adds to the earlier ones; for the same cylinder the last rate
    // wins.
    g.chtTrendPerFlight[static_cast<std::size_t>(cylinder - 1)] =
        ParseRate(text.substr(colon + 1), "--trend's rate");
}

// "2,5,1,3,6,4": cylinder numbers; whether each of 1 to 6 is there once the generator says.
std::vector<int> CylinderList(const std::string& text) {
    std::vector<int> order;
    std::size_t at = 0;
    // For "2,5,1" the pieces start at 0, 2 and 4. The last search finds no comma, and npos - at is
    // still long enough for substr to take the rest. After a trailing comma at equals the text's
    // size, which substr accepts, so ParseNumber is handed an empty piece.
    while (true) {
        const std::size_t comma = text.find(',', at);
        order.push_back(ParseNumber<int>(text.substr(at, comma - at).c_str(), "--lean-test"));
        if (comma == std::string::npos) return order;
        at = comma + 1;
    }
}

void TakeLeanTest(tarvex::sample::GeneratorOptions& g, const std::string& text) {
    const std::size_t slash = text.find('/');
    // Without a slash substr(0, npos) is the whole text, and rightLeanOrder is not touched. Only
    // the first slash divides the engines; a second one stays in the right engine's text and
    // reaches ParseNumber.
    g.leanOrder = CylinderList(text.substr(0, slash));
    if (slash != std::string::npos) g.rightLeanOrder = CylinderList(text.substr(slash + 1));
}

// A date written YYYY-MM-DD, digits only; whether there is such a day the generator says.
void TakeDate(tarvex::sample::GeneratorOptions& g, const std::string& text) {
    // The length is tested first, so that positions 4 and 7 are known to exist when they are read.
    const bool shaped = text.size() == 10 && text[4] == '-' && text[7] == '-' &&
                        std::all_of(text.begin(), text.end(),
                                    [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
    if (!shaped) tarvex::tools::UsageError(kTexts, "--date must be YYYY-MM-DD: '" + text + "'");
    // The columns are fixed: "2003-03-15" is cut at 0, 5 and 8 into 2003, 3 and 15. std::stoi
    // reads base 10 here, so a leading zero as in "08" does not make the number octal.
    g.year = std::stoi(text.substr(0, 4));
    g.month = std::stoi(text.substr(5, 2));
    g.day = std::stoi(text.substr(8, 2));
}

// Called back by ParseOptions with an option's code, a short letter or a LongOnly value. For an
// option that takes no argument value is not looked at. Single-valued options simply overwrite, so
// the last one given counts.
void TakeOption(Arguments& args, int c, const char* value) {
    auto& g = args.generator;
    switch (c) {
        case 'n':
            g.flights = ParseNumber<int>(value, "--flights");
            break;
        case 'b':
            g.bytesPerFlight = ParseNumber<std::size_t>(value, "--bytes-per-flight");
            break;
        case 't':
            g.twinEngine = true;
            break;
        case 's':
            g.seed = ParseNumber<std::uint64_t>(value, "--seed");
            break;
        case kFirstFlight:
            g.firstFlightNumber = ParseNumber<std::uint16_t>(value, "--first-flight");
            break;
        case kNoFuel:
            g.fuelFlow = false;
            break;
        case kExceedances:
            g.exceedances = true;
            break;
        case kDay:
            g.day = ParseNumber<int>(value, "--day");
            if (g.day < 1 || g.day > 28) tarvex::tools::UsageError(kTexts, "--day must be 1 to 28");
            // --day sets a complete date by itself: --day 5 means 2003-03-05, whatever date the
            // generator options held before.
            g.month = 3;
            g.year = 2003;
            args.dayGiven = true;
            break;
        case kDate:
            TakeDate(g, value);
            args.dateGiven = true;
            break;
        case kAircraft:
            g.aircraftId = value;
            break;
        case kTrend:
            TakeTrend(g, value);
            break;
        case kOilPressureTrend:
            g.oilPressureTrendPerFlight = ParseRate(value, "--oil-pressure-trend");
            break;
        case kLeanTest:
            TakeLeanTest(g, value);
            break;
        case kLeanTestFlight:
            g.leanFlight = ParseNumber<std::uint16_t>(value, "--lean-test-flight");
            break;
        case 'o':
            args.output = value;
            break;
        case 'f':
            args.force = true;
            break;
    }
}

// The checks that involve more than one option, or a missing one, wait until parsing is over, so
// the order of options on the command line does not matter to them.
Arguments ParseArguments(int argc, char** argv) {
    // With a null flag, getopt hands back the last field of the row, so --flights arrives as 'n'
    // just like -n, and --first-date is the same as --date. The row of zeros marks the end and
    // must stay last.
    static const option longOptions[] = {
        {"flights", required_argument, nullptr, 'n'},
        {"bytes-per-flight", required_argument, nullptr, 'b'},
        {"twin", no_argument, nullptr, 't'},
        {"seed", required_argument, nullptr, 's'},
        {"first-flight", required_argument, nullptr, kFirstFlight},
        {"no-fuel", no_argument, nullptr, kNoFuel},
        {"exceedances", no_argument, nullptr, kExceedances},
        {"day", required_argument, nullptr, kDay},
        {"date", required_argument, nullptr, kDate},
        {"first-date", required_argument, nullptr, kDate},
        {"aircraft", required_argument, nullptr, kAircraft},
        {"trend", required_argument, nullptr, kTrend},
        {"oil-pressure-trend", required_argument, nullptr, kOilPressureTrend},
        {"lean-test", required_argument, nullptr, kLeanTest},
        {"lean-test-flight", required_argument, nullptr, kLeanTestFlight},
        {"output", required_argument, nullptr, 'o'},
        {"force", no_argument, nullptr, 'f'},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    Arguments args;
    // A colon after a letter means that it takes a value. A new short option needs its letter here
    // as well as a row above and a case in TakeOption. The result is the index of the first
    // argument that is not an option; anything left there is refused.
    int first = tarvex::tools::ParseOptions(
        argc, argv, kTexts, "n:b:ts:o:f", longOptions,
        [&args](int c, const char* value) { TakeOption(args, c, value); });
    if (first < argc) {
        tarvex::tools::UsageError(kTexts, std::string("unexpected argument: ") + argv[first]);
    }
    // Also refuses an --output whose value is empty.
    if (args.output.empty()) tarvex::tools::UsageError(kTexts, "no --output FILE given");
    if (args.dayGiven && args.dateGiven) {
        tarvex::tools::UsageError(kTexts, "--day and --date both give the first flight's date");
    }
    return args;
}

// Written through the program's own file layer: binary on every system, a new file created
// only where no file of that name is (a file that appeared since anyone looked is kept), and
// --force replacing the old file in one step.
Failure WriteOutput(const Arguments& args, const std::string& content) {
    std::unique_ptr<tarvex::FileSystem> files = tarvex::MakeSystemFileSystem();
    // CreateNew is skipped here, since it would refuse the existing file.
    if (args.force) return files->ReplaceWhole(args.output, content);
    // Returns before the Delete below can be reached: when the name was already taken, the file
    // there is not this program's to remove.
    if (Failure code = files->CreateNew(tarvex::Channel::Download, args.output);
        code != failure::kNone)
        return code;
    Failure code = files->Write(tarvex::Channel::Download, content);
    // Close runs even after a failed Write, because the file has to be let go before it can be
    // deleted. Its own failure counts only if Write succeeded, so the first cause is the one
    // reported.
    if (Failure closed = files->Close(tarvex::Channel::Download); code == failure::kNone) {
        code = closed;
    }
    if (code == failure::kNone) return code;
    // A cut-off data file is worse than none; one that cannot be removed is named.
    if (const Failure removed = files->Delete(args.output); removed != failure::kNone) {
        tarvex::WriteText(stderr, std::string(kProgram) + ": " + args.output +
                                      ": left incomplete, cannot be removed (" +
                                      std::string(tarvex::FileFailureReason(removed)) + ")\n");
    }
    // The failure of the write or close, not that of the removal, so that Write's message tells
    // why the output failed.
    return code;
}

// Called only with a real failure. The output file need not exist beforehand, so both not-found
// codes are put down to its folder.
std::string FailureText(Failure code) {
    switch (code) {
        case failure::kFileExists:
            return "the file exists (use --force to replace it)";
        case failure::kFileNotFound:
        case failure::kPathNotFound:
            return "no such folder";
        case failure::kDiskFull:
            return "the disk is full";
        case failure::kWriteProtected:
            return "permission denied";
        case failure::kBadFileName:
            return "not a usable file name";
        default:
            return std::string(tarvex::FileFailureReason(code));
    }
}

// A stop asked for while the file was made: nothing was written, or what was is whole.
int Stopped(const tarvex::InterruptRequested& interrupt) {
    // Goes to standard error, because standard output may be carrying the data file.
    tarvex::WriteText(stderr, std::string(kProgram) + ": " +
                                  tarvex::InterruptName(interrupt.signal) +
                                  " -Program Interrupted\n");
    return kExitSignalBase + interrupt.signal;
}

int Write(const Arguments& args, const std::string& file) {
    // PrintWhole has already said what went wrong, so no message is added. --force plays no part
    // here, and a file really named "-" can be reached as "./-".
    if (args.output == "-") return tarvex::tools::PrintWhole(kProgram, file) ? 0 : kExitFailure;
    if (Failure code = WriteOutput(args, file); code != failure::kNone) {
        tarvex::WriteText(
            stderr, std::string(kProgram) + ": " + args.output + ": " + FailureText(code) + "\n");
        return kExitFailure;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // First of all: a reader of standard output that has gone (even of --help) is a failed
    // write, not the end of the process, and a stop request waits until the file is whole.
    std::unique_ptr<tarvex::InterruptWatch> interrupts = tarvex::WatchInterrupts();
    tarvex::ProgramArguments arguments(argc, argv);
    Arguments args = ParseArguments(arguments.Count(), arguments.Values());
    std::string file;
    try {
        // The whole file is built in memory before any output is opened, so values the generator
        // refuses with std::invalid_argument end as a usage error and leave no file behind.
        file = tarvex::sample::GenerateDataFile(args.generator);
    } catch (const std::invalid_argument& e) {
        tarvex::tools::UsageError(kTexts, e.what());
    }
    try {
        // A stop that arrived during generation is honoured here, before the output is touched.
        interrupts->ThrowIfPending();
        const int status = Write(args, file);
        // A stop during a successful write still ends with 128 plus the signal, although the file
        // is whole. After a failed write status 2 is kept, since its cause has already been
        // reported.
        if (status == 0) interrupts->ThrowIfPending();
        return status;
    } catch (const tarvex::InterruptRequested& interrupt) {
        return Stopped(interrupt);
    }
}

// tarvex-sample: writes a generated data file, for trying the program and for tests.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/failure_codes.h"
#include "platform/files.h"
#include "platform/program_text.h"
#include "platform/system.h"
#include "sample/data_file_generator.h"
#include "tools/command_line.h"
#include "tools/standard_output.h"

namespace {

constexpr const char* kProgram = "tarvex-sample";

constexpr int kExitFile = 1;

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
    "      --day D               the first flight's day of March 2003, 1 to 28 (default 15)\n"
    "      --exceedances         every fourth flight crosses an alarm limit: a hot cylinder,\n"
    "                            an oil temperature rise with an oil pressure drop, or shock\n"
    "                            cooling on the descent\n"
    "  -o, --output FILE         the file to write; an existing file is kept; - writes\n"
    "                            the data file to standard output\n"
    "  -f, --force               replace FILE if it exists\n"
    "  -h, --help                show this help and exit\n"
    "  -V, --version             show the version and exit\n";

constexpr tarvex::tools::ProgramTexts kTexts{kProgram, kHelp};

template <typename Number>
Number ParseNumber(const char* text, const char* option) {
    return tarvex::tools::NumberOption<Number>(kTexts, option, text);
}

struct Arguments {
    tarvex::sample::GeneratorOptions generator;
    std::string output;
    bool force = false;
};

enum LongOnly { kFirstFlight = 256, kNoFuel, kExceedances, kDay };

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
            break;
        case 'o':
            args.output = value;
            break;
        case 'f':
            args.force = true;
            break;
    }
}

Arguments ParseArguments(int argc, char** argv) {
    static const option longOptions[] = {
        {"flights", required_argument, nullptr, 'n'},
        {"bytes-per-flight", required_argument, nullptr, 'b'},
        {"twin", no_argument, nullptr, 't'},
        {"seed", required_argument, nullptr, 's'},
        {"first-flight", required_argument, nullptr, kFirstFlight},
        {"no-fuel", no_argument, nullptr, kNoFuel},
        {"exceedances", no_argument, nullptr, kExceedances},
        {"day", required_argument, nullptr, kDay},
        {"output", required_argument, nullptr, 'o'},
        {"force", no_argument, nullptr, 'f'},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    Arguments args;
    int first = tarvex::tools::ParseOptions(
        argc, argv, kTexts, "n:b:ts:o:f", longOptions,
        [&args](int c, const char* value) { TakeOption(args, c, value); });
    if (first < argc) {
        tarvex::tools::UsageError(kTexts, std::string("unexpected argument: ") + argv[first]);
    }
    if (args.output.empty()) tarvex::tools::UsageError(kTexts, "no --output FILE given");
    return args;
}

// Written through the program's own file layer: binary on every system, a new file created
// only where no file of that name is (a file that appeared since anyone looked is kept), and
// --force replacing the old file in one step.
std::uint16_t WriteOutput(const Arguments& args, const std::string& content) {
    std::unique_ptr<tarvex::FileSystem> files = tarvex::MakeSystemFileSystem();
    if (args.force) return files->ReplaceWhole(args.output, content);
    if (std::uint16_t code = files->CreateNew(tarvex::Channel::Download, args.output)) return code;
    std::uint16_t code = files->Write(tarvex::Channel::Download, content);
    if (std::uint16_t closed = files->Close(tarvex::Channel::Download); code == 0) code = closed;
    if (code != tarvex::failure::kNone) {
        files->Delete(args.output);  // a cut-off data file is worse than none
    }
    return code;
}

std::string FailureText(std::uint16_t code) {
    namespace failure = tarvex::failure;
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

}  // namespace

int main(int argc, char** argv) {
    tarvex::ProgramArguments arguments(argc, argv);
    Arguments args = ParseArguments(arguments.Count(), arguments.Values());
    std::string file;
    try {
        file = tarvex::sample::GenerateDataFile(args.generator);
    } catch (const std::invalid_argument& e) {
        tarvex::tools::UsageError(kTexts, e.what());
    }
    if (args.output == "-") return tarvex::tools::PrintWhole(kProgram, file) ? 0 : kExitFile;
    if (std::uint16_t code = WriteOutput(args, file)) {
        tarvex::WriteText(
            stderr, std::string(kProgram) + ": " + args.output + ": " + FailureText(code) + "\n");
        return kExitFile;
    }
    return 0;
}

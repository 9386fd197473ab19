// tarvex-sample: writes a generated data file, for trying the program and for tests.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "sample/data_file_generator.h"
#include "tools/command_line.h"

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
    "  -o, --output FILE         the file to write; an existing file is kept\n"
    "  -f, --force               replace FILE if it exists\n"
    "  -h, --help                show this help and exit\n"
    "  -V, --version             show the version and exit\n";

constexpr tarvex::tools::ProgramTexts kTexts{kProgram, kHelp};

template <typename Number>
Number ParseNumber(const char* text, const char* option) {
    Number value{};
    std::string_view s(text);
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc{} || end != s.data() + s.size() || s.empty()) {
        tarvex::tools::UsageError(kTexts,
                                  std::string("invalid number for ") + option + ": '" + text + "'");
    }
    return value;
}

struct Arguments {
    tarvex::sample::GeneratorOptions generator;
    std::string output;
    bool force = false;
};

enum LongOnly { kFirstFlight = 256, kNoFuel };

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

// O_EXCL keeps a file that appeared since anyone looked; --force replaces it.
int OpenOutput(const Arguments& args) {
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (args.force ? O_TRUNC : O_EXCL);
    return ::open(args.output.c_str(), flags, 0644);
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments args = ParseArguments(argc, argv);
    std::string file;
    try {
        file = tarvex::sample::GenerateDataFile(args.generator);
    } catch (const std::invalid_argument& e) {
        tarvex::tools::UsageError(kTexts, e.what());
    }
    int fd = OpenOutput(args);
    if (fd < 0) {
        std::fprintf(stderr, "%s: %s: %s%s\n", kProgram, args.output.c_str(), std::strerror(errno),
                     errno == EEXIST ? " (use --force to replace it)" : "");
        return kExitFile;
    }
    bool written = WriteAll(fd, file);
    int writeErrno = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        writeErrno = errno;
    }
    if (!written) {
        ::unlink(args.output.c_str());  // a cut-off data file is worse than none
        std::fprintf(stderr, "%s: %s: %s\n", kProgram, args.output.c_str(),
                     std::strerror(writeErrno));
        return kExitFile;
    }
    return 0;
}

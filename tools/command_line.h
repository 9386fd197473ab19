// The command-line conventions the programs share: getopt_long with --help, --version, and a
// wrong command line answered by one line on standard error and status 2; numbers read whole;
// data files read from regular files only.
#pragma once

#include <getopt.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <type_traits>

#include "platform/program_text.h"
#include "platform/utf8_path.h"
#include "tarvex_version.h"
#include "tools/standard_output.h"

namespace tarvex::tools {

inline constexpr int kExitUsage = 2;
// Standard output could not be written (a full disk, a closed pipe).
inline constexpr int kExitOutputFailed = 2;

struct ProgramTexts {
    const char* name;
    const char* help;
};

[[noreturn]] inline void UsageError(const ProgramTexts& texts, const std::string& message) {
    WriteText(stderr,
              std::string(texts.name) + ": " + message + " (see " + texts.name + " --help)\n");
    std::exit(kExitUsage);
}

// The whole of text as a number: nothing before it, nothing after it ("19200xyz" and " 5" are
// refused), and for seconds a finite value. A refusal names the option and what was given.
template <typename Number>
Number NumberOption(const ProgramTexts& texts, const char* option, const char* text) {
    Number value{};
    const char* end = text + std::strlen(text);
    const auto [rest, error] = std::from_chars(text, end, value);
    bool usable = error == std::errc() && rest == end && rest != text;
    if constexpr (std::is_floating_point_v<Number>) usable = usable && std::isfinite(value);
    if (!usable) {
        UsageError(texts, std::string("invalid number for ") + option + ": '" + text + "'");
    }
    return value;
}

// Why a data file named on the command line cannot be read, or "" when it can. The flights are
// found by their places in the file, so only a regular file is read: standard input ("-"), a
// pipe or a device is refused (opening a FIFO would wait for a writer that may never come).
inline std::string DataFileRefusal(const std::string& name) {
    if (name == "-") return "standard input is not read: give the data file's name";
    std::error_code error;
    const std::filesystem::path path = PathFromText(name);
    const std::filesystem::file_type type = std::filesystem::status(path, error).type();
    if (error) return "cannot be opened: " + error.message();
    if (type == std::filesystem::file_type::directory) return "is not a file: it is a directory";
    if (type != std::filesystem::file_type::regular) {
        return "is not a file: a pipe or device is not read";
    }
    errno = 0;
    if (!std::ifstream(path, std::ios::binary).is_open()) {
        return std::string("cannot be opened: ") + std::strerror(errno);
    }
    return "";
}

// Walks the options of argv, handing each of the program's own to take(code, argument);
// answers -h/--help and -V/--version itself (longOptions must list them with 'h' and 'V').
// Returns the index of the first argument that is not an option.
template <typename Take>
int ParseOptions(int argc, char** argv, const ProgramTexts& texts, const std::string& shortOptions,
                 const option* longOptions, Take take) {
    const std::string optionString = ":" + shortOptions + "hV";
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, optionString.c_str(), longOptions, nullptr)) != -1) {
        switch (c) {
            case 'h':
                std::fputs(texts.help, stdout);
                std::exit(FinishStandardOutput(texts.name) ? 0 : kExitOutputFailed);
            case 'V':
                std::printf("%s %.*s\n", texts.name, static_cast<int>(kVersionNumber.size()),
                            kVersionNumber.data());
                std::exit(FinishStandardOutput(texts.name) ? 0 : kExitOutputFailed);
            case ':':
                UsageError(texts, std::string("option needs a value: ") + argv[optind - 1]);
            case '?':
                UsageError(texts, std::string("unknown option: ") + argv[optind - 1]);
            default:
                take(c, optarg);
        }
    }
    return optind;
}

}  // namespace tarvex::tools

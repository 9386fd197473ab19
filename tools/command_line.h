// The command-line conventions the companion programs share: getopt_long with --help,
// --version, and a wrong command line answered by one line on standard error and status 2.
#pragma once

#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/program_text.h"
#include "tarvex_version.h"

namespace tarvex::tools {

inline constexpr int kExitUsage = 2;

struct ProgramTexts {
    const char* name;
    const char* help;
};

[[noreturn]] inline void UsageError(const ProgramTexts& texts, const std::string& message) {
    WriteText(stderr,
              std::string(texts.name) + ": " + message + " (see " + texts.name + " --help)\n");
    std::exit(kExitUsage);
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
                std::exit(0);
            case 'V':
                std::printf("%s %.*s\n", texts.name, static_cast<int>(kVersionNumber.size()),
                            kVersionNumber.data());
                std::exit(0);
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

// The command-line conventions the programs share: getopt_long with --help, --version, and a
// wrong command line answered by one line on standard error and status 2; numbers read whole;
// data files read from regular files only.
#pragma once

#include <getopt.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <type_traits>

#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/program_text.h"
#include "platform/system.h"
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
    // Opened as the programs open it, so that the reason is the file system's own (a file that
    // another program holds on Windows is in use, not forbidden).
    const std::unique_ptr<FileSystem> files = MakeSystemFileSystem();
    if (const Failure code = files->OpenForReading(Channel::Data, name); code != failure::kNone) {
        return "cannot be opened: " + std::string(FileFailureReason(code));
    }
    return "";
}

// Why the folder an option names cannot be worked in, after changing to it failed with error.
// A file of that name is no folder: said so in words, not the system's code for it (which on
// Windows reads "Invalid argument").
inline std::string FolderRefusal(const std::string& name, const std::error_code& error) {
    std::error_code unused;
    const std::filesystem::file_status status = std::filesystem::status(PathFromText(name), unused);
    if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
        return "is not a folder";
    }
    return error.message();
}

// The help or version text, then the end of the program: status 0, or 2 when the text could not
// all be printed. A reader that has gone (`| head`, `| true`) makes that a failed write, not the
// end of the process, before the program has begun to watch for signals itself.
[[noreturn]] inline void PrintAndExit(const ProgramTexts& texts, const std::string& text) {
    const std::unique_ptr<InterruptWatch> closedOutputFails = WatchInterrupts();
    std::fputs(text.c_str(), stdout);
    std::exit(FinishStandardOutput(texts.name) ? 0 : kExitOutputFailed);
}

// Walks the options of argv, handing each of the program's own to take(code, argument);
// answers -h/--help and -V/--version itself (longOptions must list them with 'h' and 'V'),
// with status 2 when standard output could not take the answer.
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
                PrintAndExit(texts, texts.help);
            case 'V':
                PrintAndExit(texts,
                             std::string(texts.name) + " " + std::string(kVersionNumber) + "\n");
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

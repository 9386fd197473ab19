#include "tools/tarvex_run.h"

#include <cstdio>

#include "common/error_handler.h"
#include "download/port_binding.h"
#include "menus/main_program.h"
#include "menus/program_state.h"
#include "platform/interrupts.h"
#include "tools/command_line.h"
#include "tools/standard_output.h"

namespace tarvex {

namespace {

constexpr int kExitSignalBase = 128;
constexpr int kExitUnexpected = 2;
// The option value getopt gives --list-ports, which has no short form.
constexpr int kListPorts = 256;

constexpr char kProgram[] = "tarvex";

// One line for each serial port found, and for each TARVEX_COMn setting; the exit status.
int ListSerialPorts() {
    for (const auto& line : PortListLines(FindSerialPorts(SerialPortsRoot()))) {
        std::printf("%s\n", line.c_str());
    }
    return tools::FinishStandardOutput(kProgram) ? 0 : kExitUsage;
}

}  // namespace

bool HandleOptions(int argc, char** argv, const char* usage, int& exitStatus) {
    static const option kOptions[] = {
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {"list-ports", no_argument, nullptr, kListPorts},
        {nullptr, 0, nullptr, 0},
    };
    const tools::ProgramTexts texts{kProgram, usage};
    bool listPorts = false;
    // -h and -V end the program in the parser; a wrong command line too (status 2).
    const int first = tools::ParseOptions(argc, argv, texts, "", kOptions,
                                          [&listPorts](int, const char*) { listPorts = true; });
    if (first < argc) tools::UsageError(texts, std::string("unexpected argument: ") + argv[first]);
    exitStatus = listPorts ? ListSerialPorts() : 0;
    return listPorts;
}

Outcome RunMainProgram(Platform& platform, InterruptNamer interruptName) {
    ProgramState ps(platform);
    Outcome outcome;
    try {
        MainProgram(ps);
    } catch (const ProgramEnd& end) {
        outcome = {end.exitStatus,
                   end.note.empty() ? end.lastMessage : end.lastMessage + "\n" + end.note};
    } catch (const InterruptRequested& interrupt) {
        outcome = {kExitSignalBase + interrupt.signal,
                   interruptName(interrupt.signal) + " -Program Interrupted"};
    } catch (const std::exception& error) {
        outcome = UnexpectedEnd(error);
    }
    // Whatever ended the run, every file is written out and closed and the port let go.
    platform.files.CloseAll();
    platform.serial.Close();
    return outcome;
}

bool RefuseUnusableScreen(const std::string& reason, const char* screenName) {
    if (reason.empty()) return false;
    std::fprintf(stderr, "tarvex: %s; run it in a %s of at least 80 x 25\n", reason.c_str(),
                 screenName);
    return true;
}

Outcome UnexpectedEnd(const std::exception& error) {
    return {kExitUnexpected, std::string("tarvex: ") + error.what()};
}

int ShowOutcome(const Outcome& outcome) {
    // Leaving the alternate screen took the last screen with it, and on a console the user's
    // own screen is back: the message that ended the program is written again where the user
    // can read it.
    // A run that went well but whose last words could not be written is no success; a run that
    // ended otherwise keeps the status that says how.
    if (!outcome.lastMessage.empty()) std::printf("%s\n", outcome.lastMessage.c_str());
    const bool written = tools::FinishStandardOutput(kProgram);
    return !written && outcome.exitStatus == 0 ? kExitUsage : outcome.exitStatus;
}

}  // namespace tarvex

// tarvex: receives engine-monitor downloads over a serial line and de-compresses data files
// into one CSV file per flight, all in the current working directory.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "platform/console_ncurses.h"
#include "platform/files_posix.h"
#include "platform/serial_termios.h"
#include "platform/signal_watch.h"
#include "platform/waiter_poll.h"
#include "shell/error_handler.h"
#include "shell/main_program.h"
#include "shell/program_state.h"
#include "tarvex_version.h"

namespace {

constexpr char kUsage[] =
    "Usage: tarvex [--help | --version]\n"
    "\n"
    "Receives engine-monitor flight logs over a serial line into data files (R*.DAT) and\n"
    "de-compresses data files into one CSV file per flight (F*.CSV). Every file is read and\n"
    "written in the current working directory; run tarvex in your data folder.\n"
    "\n"
    "Environment: TARVEX_COM1 .. TARVEX_COM4 name the serial devices of COM1 .. COM4\n"
    "(default /dev/ttyS0 .. /dev/ttyS3).\n";

constexpr int kExitUsage = 2;
constexpr int kExitSignalBase = 128;
constexpr int kExitUnexpected = 2;

struct Outcome {
    int exitStatus = 0;
    std::string lastMessage;
};

// Options are handled before the terminal is touched; returns true when the program is done.
bool HandleOptions(int argc, char** argv, int& exitStatus) {
    if (argc < 2) return false;
    std::string option = argv[1];
    if (argc == 2 && option == "--help") {
        std::fputs(kUsage, stdout);
        exitStatus = 0;
    } else if (argc == 2 && option == "--version") {
        std::printf("tarvex %.*s\n", static_cast<int>(tarvex::kVersionNumber.size()),
                    tarvex::kVersionNumber.data());
        exitStatus = 0;
    } else {
        std::fprintf(stderr, "tarvex: unknown argument '%s'\n\n%s", argv[1], kUsage);
        exitStatus = kExitUsage;
    }
    return true;
}

std::string InterruptMessage(int signal) {
    const char* name = strsignal(signal);
    return std::string(name != nullptr ? name : "Signal") + " -Program Interrupted";
}

Outcome RunProgram(tarvex::SignalWatch& signals, tarvex::NcursesConsole& console) {
    tarvex::PosixFileSystem files;
    tarvex::SystemClock clock;
    tarvex::TermiosSerialPort serial;
    tarvex::PollWaiter waiter(serial, signals, &console);
    tarvex::Platform platform{console, files, clock, serial, waiter};
    tarvex::ProgramState ps(platform);
    Outcome outcome;
    try {
        tarvex::MainProgram(ps);
    } catch (const tarvex::ProgramEnd& end) {
        outcome = {end.exitStatus, end.lastMessage};
    } catch (const tarvex::InterruptRequested& interrupt) {
        outcome = {kExitSignalBase + interrupt.signal, InterruptMessage(interrupt.signal)};
    } catch (const std::exception& error) {
        outcome = {kExitUnexpected, std::string("tarvex: ") + error.what()};
    }
    // Whatever ended the run, every file is written out and closed and the port let go.
    files.CloseAll();
    serial.Close();
    return outcome;
}

}  // namespace

int main(int argc, char** argv) {
    int exitStatus = 0;
    if (HandleOptions(argc, argv, exitStatus)) return exitStatus;
    // Without a screen to draw on the program could only spin on a keyboard that never answers,
    // or draw everything on one row: it refuses before it touches any file.
    if (std::string reason = tarvex::TerminalUnusableReason(); !reason.empty()) {
        std::fprintf(stderr, "tarvex: %s; run it in a terminal of at least 80 x 25\n",
                     reason.c_str());
        return kExitUsage;
    }

    // Before the terminal is set up, so that no signal can end the program behind its back.
    tarvex::SignalWatch signals;
    Outcome outcome;
    try {
        tarvex::NcursesConsole console(signals);
        outcome = RunProgram(signals, console);
        console.Restore();
    } catch (const std::exception& error) {
        outcome = {kExitUnexpected, std::string("tarvex: ") + error.what()};
    }
    // Leaving the alternate screen took the last screen with it: the message that ended the
    // program is written again where the user can read it.
    if (!outcome.lastMessage.empty()) std::printf("%s\n", outcome.lastMessage.c_str());
    return outcome.exitStatus;
}

// tarvex for Windows: the same program on the console buffer API, Win32 files and COM ports.
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

#include "platform/windows/console_win32.h"
#include "platform/windows/ctrl_watch_win32.h"
#include "platform/windows/files_win32.h"
#include "platform/windows/serial_win32.h"
#include "platform/windows/waiter_win32.h"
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
    "written in the current folder; run tarvex.exe in your data folder, in a console of at\n"
    "least 80 x 25.\n"
    "\n"
    "Environment: TARVEX_COM1 .. TARVEX_COM4 name the serial devices of COM1 .. COM4\n"
    "(default \\\\.\\COM1 .. \\\\.\\COM4).\n";

constexpr int kExitUsage = 2;
constexpr int kExitSignalBase = 128;
constexpr int kExitUnexpected = 2;

struct Outcome {
    int exitStatus = 0;
    std::string lastMessage;
};

// Options are handled before the console is touched; returns true when the program is done.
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
    const char* what = signal == SIGINT     ? "Ctrl+C"
                       : signal == SIGBREAK ? "Ctrl+Break"
                                            : "Console closed";
    return std::string(what) + " -Program Interrupted";
}

Outcome RunProgram(tarvex::ConsoleControlWatch& watch, tarvex::Win32Console& console) {
    tarvex::Win32FileSystem files;
    tarvex::SystemClock clock;
    tarvex::Win32SerialPort serial;
    tarvex::Win32Waiter waiter(serial, watch, &console);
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
    // Without a console the program could only wait on a keyboard that never answers: it
    // refuses before it touches any file.
    if (std::string reason = tarvex::ConsoleUnusableReason(); !reason.empty()) {
        std::fprintf(stderr, "tarvex: %s; run it in a console of at least 80 x 25\n",
                     reason.c_str());
        return kExitUsage;
    }

    // Before the console is set up, so that Ctrl+C never ends the program behind its back.
    tarvex::ConsoleControlWatch watch;
    Outcome outcome;
    try {
        tarvex::Win32Console console(watch);
        outcome = RunProgram(watch, console);
        console.Restore();
    } catch (const std::exception& error) {
        outcome = {kExitUnexpected, std::string("tarvex: ") + error.what()};
    }
    // The user's own screen is back: the message that ended the program is written there.
    if (!outcome.lastMessage.empty()) std::printf("%s\n", outcome.lastMessage.c_str());
    std::fflush(stdout);
    return outcome.exitStatus;
}

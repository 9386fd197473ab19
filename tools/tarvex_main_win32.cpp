// tarvex for Windows: the same program on the console buffer API, Win32 files and COM ports.
#include <csignal>
#include <string>

#include "platform/windows/console_win32.h"
#include "platform/windows/ctrl_watch_win32.h"
#include "platform/windows/files_win32.h"
#include "platform/windows/serial_win32.h"
#include "platform/windows/waiter_win32.h"
#include "tools/tarvex_run.h"

namespace {

constexpr char kUsage[] =
    "Usage: tarvex [OPTION]\n"
    "\n"
    "Receives engine-monitor flight logs over a serial line into data files (R*.DAT) and\n"
    "de-compresses data files into one CSV file per flight (F*.CSV). Every file is read and\n"
    "written in the current folder; run tarvex.exe in your data folder, in a console of at\n"
    "least 80 x 25.\n"
    "\n"
    "  -h, --help        show this help and exit\n"
    "  -V, --version     show the version and exit\n"
    "      --list-ports  list the serial ports and the COM numbers they take, and exit\n"
    "\n"
    "COM1 .. COM4 stand for their own ports where these exist; the others take the system's\n"
    "further ports (COM5 and up) in order. --list-ports lists them.\n"
    "\n"
    "Environment: TARVEX_COM1 .. TARVEX_COM4 name the serial devices of COM1 .. COM4.\n";

// What the user did, in the console's own words, rather than the signal names the batch tools
// print: the console watch reports a closed window as SIGTERM.
std::string ConsoleEventName(int signal) {
    return signal == SIGINT ? "Ctrl+C" : signal == SIGBREAK ? "Ctrl+Break" : "Console closed";
}

tarvex::Outcome RunProgram(tarvex::ConsoleControlWatch& watch, tarvex::Win32Console& console) {
    tarvex::Win32FileSystem files;
    tarvex::SystemClock clock;
    tarvex::Win32SerialPort serial;
    tarvex::Win32Waiter waiter(serial, watch, &console);
    tarvex::Platform platform{console, files, clock, serial, waiter};
    return tarvex::RunMainProgram(platform, ConsoleEventName);
}

}  // namespace

int main(int argc, char** argv) {
    int exitStatus = 0;
    if (tarvex::HandleOptions(argc, argv, kUsage, exitStatus)) return exitStatus;
    return tarvex::RunOnScreen(tarvex::ConsoleUnusableReason(), "console", RunProgram);
}

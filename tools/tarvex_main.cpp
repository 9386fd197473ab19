// tarvex: receives engine-monitor downloads over a serial line and de-compresses data files
// into one CSV file per flight, all in the current working directory.
#include <csignal>

#include "platform/interrupts.h"
#include "platform/linux/console_ncurses.h"
#include "platform/linux/files_posix.h"
#include "platform/linux/serial_termios.h"
#include "platform/linux/signal_watch.h"
#include "platform/linux/waiter_poll.h"
#include "tools/tarvex_run.h"

namespace {

// The options listed here are parsed from the table in HandleOptions, so a new option must be
// added to both.
constexpr char kUsage[] =
    "Usage: tarvex [OPTION]\n"
    "\n"
    "Receives engine-monitor flight logs over a serial line into data files (R*.DAT) and\n"
    "de-compresses data files into one CSV file per flight (F*.CSV). Every file is read and\n"
    "written in the current working directory; run tarvex in your data folder.\n"
    "\n"
    "  -h, --help        show this help and exit\n"
    "  -V, --version     show the version and exit\n"
    "      --list-ports  list the serial ports and the COM numbers they take, and exit\n"
    "\n"
    "COM1 .. COM4 stand for the serial ports found: UARTs first, then USB adapters in the\n"
    "order of their /dev/serial/by-id names; --list-ports lists them. With none found they\n"
    "stand for /dev/ttyS0 .. /dev/ttyS3.\n"
    "\n"
    "Environment: TARVEX_COM1 .. TARVEX_COM4 name the serial devices of COM1 .. COM4.\n";

// RunOnScreen calls this with the watch and console already built and restores the screen after it
// returns. A stop request comes back as an ordinary Outcome: SIGINT, signal 2, gives exit status
// 128 + 2 = 130.
tarvex::Outcome RunProgram(tarvex::SignalWatch& signals, tarvex::NcursesConsole& console) {
    tarvex::PosixFileSystem files;
    tarvex::SystemClock clock;
    tarvex::TermiosSerialPort serial(tarvex::SerialPortsRoot());
    // Declared after serial because it takes the port, signals and console together; it is also
    // destroyed before the port.
    tarvex::PollWaiter waiter(serial, signals, &console);
    tarvex::Platform platform{console, files, clock, serial, waiter};
    // The signal's own name: "Interrupt -Program Interrupted", "Terminated -Program Interrupted".
    return tarvex::RunMainProgram(platform, tarvex::InterruptName);
}

}  // namespace

int main(int argc, char** argv) {
    int exitStatus = 0;
    // An answer (--list-ports | head) that meets a closed pipe is a failed write, said and
    // ended with status 2; the run on the screen keeps what the program was started with.
    const auto brokenPipe = std::signal(SIGPIPE, SIG_IGN);
    if (tarvex::HandleOptions(argc, argv, kUsage, exitStatus)) return exitStatus;
    std::signal(SIGPIPE, brokenPipe);
    return tarvex::RunOnScreen(tarvex::TerminalUnusableReason(), "terminal", RunProgram);
}

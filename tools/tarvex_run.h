// What tarvex does the same way on every system around its main program: the options, the
// refusal without a usable screen, the run and what ends it, and the last message. Each
// system's main only builds its own console, files, serial port and waiter.
#pragma once

#include <exception>
#include <string>

#include "platform/platform.h"

namespace tarvex {

constexpr int kExitUsage = 2;

struct Outcome {
    int exitStatus = 0;
    std::string lastMessage;
};

// Options are handled before the screen is touched: -h/--help and -V/--version answer and end
// the program, anything else is refused with one line (status 2). Returns true when an option
// has done the program's work, with its status in exitStatus.
bool HandleOptions(int argc, char** argv, const char* usage, int& exitStatus);

// The name of a stop request for its message ("Interrupt -Program Interrupted").
using InterruptNamer = std::string (*)(int signal);

// Runs the main program on the platform until something ends it. Whatever ended the run, every
// file is written out and closed and the port let go.
Outcome RunMainProgram(Platform& platform, InterruptNamer interruptName);

// Writes why the screen cannot be used ("terminal" or "console" names it); false when it can.
bool RefuseUnusableScreen(const std::string& reason, const char* screenName);
Outcome UnexpectedEnd(const std::exception& error);
// Writes the message that ended the program again, on the user's own screen.
int ShowOutcome(const Outcome& outcome);

// The program's run on a screen: Watch is what turns stop requests into InterruptRequested,
// Screen the console drawn on it, run(watch, screen) builds the rest of the platform and runs
// RunMainProgram.
template <typename Watch, typename Screen>
int RunOnScreen(const std::string& unusableReason, const char* screenName,
                Outcome (*run)(Watch&, Screen&)) {
    // Without a screen to draw on the program could only spin on a keyboard that never answers,
    // or draw everything on one row: it refuses before it touches any file.
    if (RefuseUnusableScreen(unusableReason, screenName)) return kExitUsage;

    // Before the screen is set up, so that no stop request (a signal, Ctrl+C) can end the program
    // behind its back; it outlives the last message too.
    Watch watch;
    Outcome outcome;
    try {
        Screen screen(watch);
        outcome = run(watch, screen);
        screen.Restore();
    } catch (const std::exception& error) {
        outcome = UnexpectedEnd(error);
    }
    return ShowOutcome(outcome);
}

}  // namespace tarvex

// Whether the terminal can carry the screen, asked of terminfo before ncurses takes it over.
// Kept apart from console_ncurses.cpp: term.h defines macros named like ordinary words.
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/posix/console_ncurses.h"

namespace tarvex {

std::string TerminalUnusableReason() {
    if (::isatty(STDIN_FILENO) == 0) return "standard input is not a terminal";
    if (::isatty(STDOUT_FILENO) == 0) return "standard output is not a terminal";
    const char* type = std::getenv("TERM");
    const std::string named = type != nullptr && *type != '\0' ? type : "(not set)";
    int status = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) {
        return "the terminal type TERM=" + named + " is not known";
    }
    // "cup" is a string capability, so tigetstr answers a text or nothing (never its -1).
    const bool canMove = tigetstr("cup") != nullptr;
    del_curterm(cur_term);
    if (!canMove) return "the terminal type TERM=" + named + " cannot move the cursor";
    return {};
}

}  // namespace tarvex

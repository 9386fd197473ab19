// Whether the terminal can carry the screen, asked of terminfo before ncurses takes it over.
// Kept apart from console_ncurses.cpp: term.h defines macros named like ordinary words.
#include <curses.h>
#include <signal.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/linux/console_ncurses.h"

namespace tarvex {

namespace {

constexpr std::array<int, 6> kFaultSignals{SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGSYS};

struct TerminalRescue {
    termios modes{};
    std::array<char, 256> bytes{};  // normal attributes, cursor, keypad and screen
    std::size_t size = 0;
};

// Filled in once, before the handlers that read it are armed: a signal handler reaches nothing
// but what is static.
TerminalRescue& Rescue() {
    static TerminalRescue rescue;
    return rescue;
}

void Append(TerminalRescue& rescue, const char* capability) {
    const char* text = tigetstr(capability);
    // terminfo answers a capability that is not a string with the address -1.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    if (text == nullptr || text == reinterpret_cast<const char*>(-1)) return;
    const std::size_t length = std::strlen(text);
    if (rescue.size + length > rescue.bytes.size()) return;
    std::memcpy(rescue.bytes.data() + rescue.size, text, length);
    rescue.size += length;
}

// Only calls that are safe in a signal handler; the handler is reset on entry, so raising the
// signal again ends the program by it.
void RescueTerminalAndDie(int signal) {
    const TerminalRescue& rescue = Rescue();
    [[maybe_unused]] const ssize_t written =
        ::write(STDOUT_FILENO, rescue.bytes.data(), rescue.size);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &rescue.modes);
    ::raise(signal);
}

}  // namespace

void ArmTerminalRescue(const termios& shellModes) {
    TerminalRescue& rescue = Rescue();
    rescue.modes = shellModes;
    rescue.size = 0;
    for (const char* capability : {"sgr0", "cnorm", "rmkx", "rmcup"}) Append(rescue, capability);
    struct sigaction rescuing {};
    rescuing.sa_handler = RescueTerminalAndDie;
    rescuing.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&rescuing.sa_mask);
    for (int signal : kFaultSignals) ::sigaction(signal, &rescuing, nullptr);
}

void DisarmTerminalRescue() {
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    for (int signal : kFaultSignals) ::sigaction(signal, &plain, nullptr);
}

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

// The companion programs' command line and text streams. Inside the programs a file name is
// UTF-8 text on every system; what differs is how a system hands the names over and shows text.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex {

// argv as UTF-8, kept for getopt. Windows gives the C library's argv in the ANSI code page,
// which loses characters where that page is not UTF-8, so there the wide command line is used.
class ProgramArguments {
  public:
    ProgramArguments(int argc, char** argv);
    ProgramArguments(const ProgramArguments&) = delete;
    ProgramArguments& operator=(const ProgramArguments&) = delete;

    int Count() const { return static_cast<int>(text_.size()); }
    char** Values() { return values_.data(); }

  private:
    std::vector<std::string> text_;
    std::vector<char*> values_;  // into text_, then a null pointer as argv has
};

// The file arguments with wildcards (* and ?) expanded where the shell leaves that to the
// program (Windows), each pattern's matches in name order; a pattern that matches nothing
// stays as it is, so that it is reported as a missing file.
std::vector<std::string> ExpandWildcards(const std::vector<std::string>& names);

// While it lives, UTF-8 text written to a console shows as such: a Windows console shows bytes
// in its own output code page (437 by default), so that page is UTF-8 meanwhile.
class ConsoleTextOutput {
  public:
    ConsoleTextOutput();
    ~ConsoleTextOutput();
    ConsoleTextOutput(const ConsoleTextOutput&) = delete;
    ConsoleTextOutput& operator=(const ConsoleTextOutput&) = delete;

  private:
    unsigned savedCodePage_ = 0;  // 0: nothing to give back
};

// One line of the terminal behind a stream, rewritten in place (the converter's progress bar).
// Where the stream is no terminal nothing is written.
class TerminalLine {
  public:
    explicit TerminalLine(std::FILE* stream);
    ~TerminalLine();
    TerminalLine(const TerminalLine&) = delete;
    TerminalLine& operator=(const TerminalLine&) = delete;

    bool Usable() const { return usable_; }
    // Writes text over the line, the cursor left at its end.
    void Show(std::string_view text);
    // Blanks the line, the cursor left at its start.
    void Clear();

  private:
    std::FILE* stream_;
    bool usable_ = false;
    // How the rest of a line is blanked: an escape sequence where the terminal understands
    // one, else spaces up to the last column but one (the last would wrap); 0 columns means
    // no limit is known.
    std::string clearToEnd_;
    std::size_t columns_ = 0;
    // A console whose mode was changed to take escape sequences gets its mode back at the end.
    void* console_ = nullptr;
    unsigned long savedMode_ = 0;
};

}  // namespace tarvex

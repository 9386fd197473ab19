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
// program (Windows; see wildcards.h), in folder names too, each pattern's matches in name
// order; a pattern that matches nothing stays as it is, so that it is reported as a missing
// file.
std::vector<std::string> ExpandWildcards(const std::vector<std::string>& names);

// Writes UTF-8 text to a standard stream; false when it could not be written. A Windows
// console is given it as wide text: bytes written there go through the C library, which reads
// them in its locale's code page, and through the console's output code page (437 by default).
bool WriteText(std::FILE* stream, std::string_view text);

// One line of the terminal behind a stream, rewritten in place (the converter's progress bar).
// Where the stream is no terminal nothing is written.
class TerminalLine {
  public:
    explicit TerminalLine(std::FILE* stream);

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
};

}  // namespace tarvex

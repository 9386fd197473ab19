#include <unistd.h>

#include "platform/program_text.h"

namespace tarvex {

// The C library's argv is already the bytes of the names.
ProgramArguments::ProgramArguments(int argc, char** argv) : text_(argv, argv + argc) {
    for (std::string& argument : text_) values_.push_back(argument.data());
    values_.push_back(nullptr);
}

// The shell has expanded them.
std::vector<std::string> ExpandWildcards(const std::vector<std::string>& names) {
    return names;
}

// A terminal shows UTF-8 when its locale says so; the programs do not change it.
bool WriteText(std::FILE* stream, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

TerminalLine::TerminalLine(std::FILE* stream)
    : stream_(stream), usable_(::isatty(::fileno(stream)) == 1), clearToEnd_("\033[K") {}

}  // namespace tarvex

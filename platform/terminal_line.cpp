#include "platform/program_text.h"

namespace tarvex {

namespace {

bool ContinuesCharacter(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The first `columns` characters of UTF-8 text (one column each), never half a character.
std::string_view FirstColumns(std::string_view text, std::size_t columns, std::size_t& used) {
    used = 0;
    std::size_t end = 0;
    while (end < text.size()) {
        if (!ContinuesCharacter(text[end])) {
            if (used == columns) break;
            ++used;
        }
        ++end;
    }
    return text.substr(0, end);
}

}  // namespace

void TerminalLine::Show(std::string_view text) {
    if (!usable_) return;
    std::string line = "\r";
    if (columns_ > 1) {
        // The last column is left free: writing it would wrap onto the next line.
        std::size_t used = 0;
        line += FirstColumns(text, columns_ - 1, used);
        if (clearToEnd_.empty()) line.append(columns_ - 1 - used, ' ');
    } else {
        line += text;
    }
    line += clearToEnd_;
    WriteText(stream_, line);
    std::fflush(stream_);
}

void TerminalLine::Clear() {
    if (!usable_) return;
    Show({});
    WriteText(stream_, "\r");
    std::fflush(stream_);
}

}  // namespace tarvex

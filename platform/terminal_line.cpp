#include "platform/program_text.h"

namespace tarvex {

void TerminalLine::Show(std::string_view text) {
    if (!usable_) return;
    if (columns_ > 1 && text.size() > columns_ - 1) text = text.substr(0, columns_ - 1);
    std::string line = "\r" + std::string(text);
    if (clearToEnd_.empty()) {
        if (columns_ > 1) line.append(columns_ - 1 - text.size(), ' ');
    } else {
        line += clearToEnd_;
    }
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

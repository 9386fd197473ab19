#include "platform/program_text.h"

namespace tarvex {

void TerminalLine::Show(std::string_view text) {
    if (!usable_) return;
    if (columns_ > 1 && text.size() > columns_ - 1) text = text.substr(0, columns_ - 1);
    std::fputc('\r', stream_);
    std::fwrite(text.data(), 1, text.size(), stream_);
    if (clearToEnd_.empty()) {
        if (columns_ > 1) std::fputs(std::string(columns_ - 1 - text.size(), ' ').c_str(), stream_);
    } else {
        std::fputs(clearToEnd_.c_str(), stream_);
    }
    std::fflush(stream_);
}

void TerminalLine::Clear() {
    if (!usable_) return;
    Show({});
    std::fputc('\r', stream_);
    std::fflush(stream_);
}

}  // namespace tarvex

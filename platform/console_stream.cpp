/*
 * Turns the grid's line ends into a stream of UTF-8 rows. Console calls OnRowWrapped for each full
 * row a text runs over, which collects in wrapped_, and OnLineEnd adds the last row, converts the
 * whole and hands it to the sink.
 */
#include "platform/console_stream.h"

#include <cstdint>

#include "platform/cp437.h"

namespace tarvex {

namespace {

constexpr std::uint16_t kEnterKey = 13;

// Three bytes are the longest form made, so the character must be below 0x10000.
void AppendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

void AppendRowAsUtf8(std::string_view screenBytes, std::string& out) {
    // Byte 0 shows as a blank, so it is trimmed like one.
    std::size_t end = screenBytes.find_last_not_of(std::string_view(" \0", 2));
    screenBytes = screenBytes.substr(0, end == std::string_view::npos ? 0 : end + 1);
    for (char c : screenBytes) AppendUtf8(kCp437ToUnicode[static_cast<std::uint8_t>(c)], out);
}

std::string RowAsUtf8(std::string_view screenBytes) {
    std::string out;
    AppendRowAsUtf8(screenBytes, out);
    return out;
}

std::uint16_t StreamConsole::ReadKeyCode(int /*waitMs*/) {
    ++keyWaits_;
    return kEnterKey;
}

void StreamConsole::OnLineEnd(int row) {
    // The flag is used up by one line end and set again by a clear.
    if (titlePending_) {
        titlePending_ = false;
        return;
    }
    utf8_.clear();
    // A 100-byte text from column 1 arrives as 80 collected bytes plus the 20 on this row.
    wrapped_ += RowText(row);
    AppendRowAsUtf8(wrapped_, utf8_);
    wrapped_.clear();
    ++rowsEmitted_;
    // The sink gets a view of utf8_, which the next row overwrites.
    if (sink_) sink_(utf8_);
}

void StreamConsole::OnRowWrapped(int row) {
    if (titlePending_) {
        OnLineEnd(row);
        return;
    }
    // The row is full to column 80 and its blanks are part of the text.
    for (int column = 1; column <= kScreenColumns; ++column) {
        wrapped_.push_back(static_cast<char>(Cell(row, column).character));
    }
}

}  // namespace tarvex

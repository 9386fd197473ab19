/*
 * Keeps the grid, cursor and colours that the derived consoles share, and reports to them through
 * the On hooks. Write fills cells and leaves long text to PutByte, which wraps; WriteLine and
 * NextPrintZone end rows through LineEnd, which scrolls on the last row.
 */
#include "platform/console.h"

#include <algorithm>
#include <charconv>

namespace tarvex {

// The current colours stay set, but the blanked cells are Normal.
void Console::Clear() {
    for (auto& row : grid_) row.fill(ScreenCell{});
    cursorRow_ = 1;
    cursorColumn_ = 1;
    OnCleared();
    OnChanged();
}

void Console::MoveCursor(int row, int column) {
    cursorRow_ = std::clamp(row, 1, kScreenRows);
    cursorColumn_ = std::clamp(column, 1, kScreenColumns);
}

// The wrap is late: after column 80 the cursor rests at 81 until another byte comes, so exactly 80
// bytes and a line end use one row, not two.
void Console::PutByte(std::uint8_t byte) {
    if (cursorColumn_ > kScreenColumns) {
        OnRowWrapped(cursorRow_);
        LineEnd();
    }
    grid_[cursorRow_ - 1][cursorColumn_ - 1] = ScreenCell{byte, colours_};
    ++cursorColumn_;
}

void Console::Write(std::string_view bytes) {
    // Text that fits on the row (the progress row's fields, rewritten after every record) is
    // put in place without the wrap test per byte.
    const std::size_t room =
        std::size_t{kScreenColumns} + 1 - static_cast<std::size_t>(cursorColumn_);
    // At column 1 the room is 80, at the resting column 81 it is 0.
    if (bytes.size() <= room) {
        auto* cell = &grid_[cursorRow_ - 1][cursorColumn_ - 1];
        for (char c : bytes) *cell++ = ScreenCell{static_cast<std::uint8_t>(c), colours_};
        cursorColumn_ += static_cast<int>(bytes.size());
    } else {
        for (char c : bytes) PutByte(static_cast<std::uint8_t>(c));
    }
    OnChanged();
}

void Console::WriteLine(std::string_view bytes) {
    Write(bytes);
    // Must come before LineEnd: a scroll would move the row before the hook can read it.
    OnLineEnd(cursorRow_);
    LineEnd();
    OnChanged();
}

void Console::LineEnd() {
    cursorColumn_ = 1;
    if (cursorRow_ == kScreenRows) {
        ScrollUp();
    } else {
        ++cursorRow_;
    }
}

void Console::ScrollUp() {
    std::move(grid_.begin() + 1, grid_.end(), grid_.begin());
    grid_.back().fill(ScreenCell{});
}

void Console::NextPrintZone() {
    // Column 1 gives 15 and 70 gives 71; from 71 on the result is 85, so the row ends instead.
    int next = ((cursorColumn_ - 1) / kPrintZoneWidth + 1) * kPrintZoneWidth + 1;
    if (next > kScreenColumns) {
        OnLineEnd(cursorRow_);
        LineEnd();
    } else {
        cursorColumn_ = next;
    }
}

const ScreenCell& Console::Cell(int row, int column) const {
    return grid_[std::clamp(row, 1, kScreenRows) - 1][std::clamp(column, 1, kScreenColumns) - 1];
}

std::string Console::RowText(int row) const {
    const auto& cells = grid_[std::clamp(row, 1, kScreenRows) - 1];
    std::string text;
    text.reserve(kScreenColumns);
    for (const auto& cell : cells) text.push_back(static_cast<char>(cell.character));
    // On a blank row the search gives npos, and npos + 1 is 0, so everything is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string PrintedNumber(long long value) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value < 0 ? -value : value);
    std::string text(1, value < 0 ? '-' : ' ');
    text.append(digits, result.ptr);
    text.push_back(' ');
    return text;
}

}  // namespace tarvex

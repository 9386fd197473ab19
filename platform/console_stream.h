// The screen as a stream of finished rows, for running the de-compress steps without a
// terminal: each row is handed on when a line end is written on it. A text that ran past
// column 80 is handed on whole, as one row: a stream has no width to wrap at.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace tarvex {

class StreamConsole final : public Console {
  public:
    // Receives each finished row as UTF-8 text (see RowAsUtf8).
    using RowSink = std::function<void(std::string_view row)>;

    // onPresent: called where the screen would be shown, which a long run does now and then
    // (the batch converter notices a signal there).
    explicit StreamConsole(RowSink sink, std::function<void()> onPresent = {})
        : sink_(std::move(sink)), onPresent_(std::move(onPresent)) {}

    void PresentNow() override {
        if (onPresent_) onPresent_();
    }

    // Every key wait is answered at once with Enter: nobody is there to press a key.
    std::uint16_t ReadKeyCode(int waitMs) override;

    int RowsEmitted() const { return rowsEmitted_; }
    int KeyWaits() const { return keyWaits_; }

  protected:
    // The first line after a clear is the title line, which is not passed on.
    void OnLineEnd(int row) override;
    void OnRowWrapped(int row) override;
    void OnCleared() override {
        titlePending_ = true;
        wrapped_.clear();
    }

  private:
    RowSink sink_;
    std::function<void()> onPresent_;
    std::string utf8_;
    std::string wrapped_;  // the screen bytes of the rows the current text ran over
    bool titlePending_ = true;
    int rowsEmitted_ = 0;
    int keyWaits_ = 0;
};

// Screen bytes (code page 437) as UTF-8, trailing blanks removed. Control bytes become the
// glyphs the PC screen shows for them, so the text of a data file cannot drive a terminal.
void AppendRowAsUtf8(std::string_view screenBytes, std::string& out);
std::string RowAsUtf8(std::string_view screenBytes);

}  // namespace tarvex

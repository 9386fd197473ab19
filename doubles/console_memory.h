// The screen as an in-memory grid and the keyboard as a script, for tests.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "doubles/clock_fake.h"
#include "platform/console.h"

namespace tarvex {

struct ScriptExhausted {};

class MemoryConsole final : public Console {
  public:
    // With a fake clock, a key waits until its time has come and a wait moves the clock on.
    explicit MemoryConsole(FakeClock* clock = nullptr) : clock_(clock) {}

    void PushKey(std::uint16_t code, std::int64_t atMs = 0) { keys_.push_back({code, atMs}); }
    void PushKeys(const std::vector<std::uint16_t>& codes) {
        for (auto code : codes) PushKey(code);
    }
    bool KeysLeft() const { return !keys_.empty(); }

    // Returns the next scripted key. A wait with nothing left in the script means the code
    // under test would wait for ever: that stops the test with ScriptExhausted.
    std::uint16_t ReadKeyCode(int waitMs) override;

    // Every row that a line end was written on, in order, with its text at that moment.
    std::vector<std::string> lineLog;
    // Every screen a person could have seen, in order (its rows joined by line ends): drawn by
    // a present that was not held back, by PresentNow and at the start of a wait for a key,
    // when it differs from the screen drawn before. A held present draws nothing.
    std::vector<std::string> drawn;
    int heldPresents = 0;

    void PresentNow() override;

  protected:
    void OnLineEnd(int row) override { lineLog.push_back(RowText(row)); }
    void PresentIfDue() override { ++heldPresents; }

  private:
    struct Key {
        std::uint16_t code;
        std::int64_t atMs;
    };
    std::deque<Key> keys_;
    FakeClock* clock_;
};

}  // namespace tarvex

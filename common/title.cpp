#include "common/title.h"

#include <string>
#include <string_view>

#include "tarvex_version.h"

namespace tarvex {

namespace {
// How long a waiting caller sleeps between two polls of the keyboard.
constexpr int kKeyWaitMs = 100;
}  // namespace

void ShowTitle(Console& console) {
    console.Clear();
    console.MoveCursor(1, 1);
    console.WriteLine(
        "\xCD\xCD"
        "Tarvex " +
        std::string(kVersionText) + "  Engine Monitor Download and De-Compress Utility");
}

void ShowStatus(Console& console, const std::string& message) {
    // The whole row is blanked and a longer text cut at its end: a text run on would wrap onto
    // the row below, and a blanked part narrower than the row leaves the tail of an earlier one.
    console.MoveCursor(kLayoutRows - 2, 1);
    console.WriteLine(std::string(kScreenColumns, ' '));
    console.MoveCursor(kLayoutRows - 2, 1);
    console.WriteLine(std::string_view(message).substr(0, kScreenColumns));
}

std::uint16_t WaitForKey(Console& console) {
    std::uint16_t key = console.ReadKeyCode(0);
    while (key == 0) key = console.ReadKeyCode(kKeyWaitMs);
    return key;
}

}  // namespace tarvex

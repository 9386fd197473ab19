#include "shell/title.h"

#include <string>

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

std::uint16_t WaitForKey(Console& console) {
    std::uint16_t key = console.ReadKeyCode(0);
    while (key == 0) key = console.ReadKeyCode(kKeyWaitMs);
    return key;
}

}  // namespace tarvex

// The title line and the key wait, on the console alone: shared by the menus and the runs.
#pragma once

#include <cstdint>
#include <string>

#include "platform/console.h"

namespace tarvex {

// The last row the fixed screen layout uses: the status line is the row two above it.
inline constexpr int kLayoutRows = 24;

// Clears the screen and writes the title line on row 1.
void ShowTitle(Console& console);
// Blanks the status row, then writes the message there, cut at the row's end.
void ShowStatus(Console& console, const std::string& message);
// Polls until a key arrives, sleeping in the console between polls so nothing spins.
std::uint16_t WaitForKey(Console& console);

}  // namespace tarvex

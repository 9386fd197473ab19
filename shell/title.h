// The title line and the key wait, on the console alone: shared by the menus and the runs.
#pragma once

#include <cstdint>

#include "platform/console.h"

namespace tarvex {

// Clears the screen and writes the title line on row 1.
void ShowTitle(Console& console);
// Polls until a key arrives, sleeping in the console between polls so nothing spins.
std::uint16_t WaitForKey(Console& console);

}  // namespace tarvex

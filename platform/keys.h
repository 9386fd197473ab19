// Key codes as Console::ReadKeyCode reports them: the character code, or 256 + the keyboard
// scan code.
#pragma once

#include <cstdint>

namespace tarvex::keys {

inline constexpr std::uint16_t kTab = 9;
inline constexpr std::uint16_t kEnter = 13;
inline constexpr std::uint16_t kEsc = 27;
inline constexpr std::uint16_t kShiftTab = 256 + 15;
inline constexpr std::uint16_t kHome = 256 + 71;
inline constexpr std::uint16_t kUp = 256 + 72;
inline constexpr std::uint16_t kPageUp = 256 + 73;
inline constexpr std::uint16_t kLeft = 256 + 75;
inline constexpr std::uint16_t kRight = 256 + 77;
inline constexpr std::uint16_t kEnd = 256 + 79;
inline constexpr std::uint16_t kDown = 256 + 80;
inline constexpr std::uint16_t kPageDown = 256 + 81;
inline constexpr std::uint16_t kInsert = 256 + 82;
inline constexpr std::uint16_t kDelete = 256 + 83;
// F1 to F10 are 256 + 59 to 256 + 68; F11 and F12 are 256 + 133 and 256 + 134.
inline constexpr std::uint16_t kF1 = 256 + 59;
inline constexpr std::uint16_t kF11 = 256 + 133;

}  // namespace tarvex::keys

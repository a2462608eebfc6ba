#pragma once

#include <cstdint>

namespace wirepeek {

// The 16 console colours; the number's bits are 1 blue, 2 green, 4 red, 8 bright.
enum class ConsoleColor : std::uint8_t {
  Black,
  DarkBlue,
  DarkGreen,
  DarkCyan,
  DarkRed,
  DarkMagenta,
  DarkYellow,
  Gray,
  DarkGray,
  Blue,
  Green,
  Cyan,
  Red,
  Magenta,
  Yellow,
  White,
};

}  // namespace wirepeek

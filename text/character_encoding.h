#pragma once

#include <array>
#include <cstdint>

// How each of the 256 characters reaches a device as UTF-8.
namespace wirepeek::CharacterEncoding {

struct Encoded {
  std::uint8_t length;
  std::array<char, 3> bytes;
};

constexpr Encoded Utf8(char32_t codePoint) {
  if (codePoint < 0x80) return {1, {static_cast<char>(codePoint), 0, 0}};
  if (codePoint < 0x800) {
    return {2, {static_cast<char>(0xc0 | (codePoint >> 6)), static_cast<char>(0x80 | (codePoint & 0x3f)), 0}};
  }
  return {3,
          {static_cast<char>(0xe0 | (codePoint >> 12)), static_cast<char>(0x80 | ((codePoint >> 6) & 0x3f)),
           static_cast<char>(0x80 | (codePoint & 0x3f))}};
}

// A terminal acts on C0 controls (but TAB and LF), DEL and C1 controls, and
// packet strings could use them to rewrite the screen; there they are shown
// as control pictures or U+FFFD. The program's own texts contain none.
constexpr char32_t VisibleOnTerminal(char32_t character) {
  if (character == '\t' || character == '\n') return character;
  if (character < 0x20) return 0x2400 + character;
  if (character == 0x7f) return 0x2421;
  if (character >= 0x80 && character <= 0x9f) return 0xfffd;
  return character;
}

constexpr std::array<Encoded, 256> BuildTable(bool terminal) {
  std::array<Encoded, 256> table{};
  for (char32_t character = 0; character < 256; ++character) {
    table[character] = Utf8(terminal ? VisibleOnTerminal(character) : character);
  }
  return table;
}

inline constexpr std::array<Encoded, 256> kFile = BuildTable(false);
inline constexpr std::array<Encoded, 256> kTerminal = BuildTable(true);

}  // namespace wirepeek::CharacterEncoding

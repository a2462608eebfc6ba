#pragma once

#include <array>
#include <cstddef>

namespace wirepeek::TextForms {

// "00" to "99", so that a pair of decimal digits is one two-byte copy.
inline constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// The numbers below 100 as two characters, left-aligned: a single digit is
// followed by a blank, which a caller writing one character leaves behind.
inline constexpr std::array<std::array<char, 2>, 100> kSmallNumbersLeft = [] {
  std::array<std::array<char, 2>, 100> table{};
  for (std::size_t n = 0; n < table.size(); ++n) {
    table[n] = n < 10 ? std::array<char, 2>{static_cast<char>('0' + n), ' '}
                      : std::array<char, 2>{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
  }
  return table;
}();

}  // namespace wirepeek::TextForms

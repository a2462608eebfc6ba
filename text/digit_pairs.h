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

}  // namespace wirepeek::TextForms

#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace wirepeek {

// 10^k for every k to the largest power a 64-bit value holds.
inline constexpr std::array<std::uint64_t, 20> kPowersOfTen = [] {
  std::array<std::uint64_t, 20> powers{};
  powers[0] = 1;
  for (std::size_t k = 1; k < powers.size(); ++k) powers[k] = powers[k - 1] * 10;
  return powers;
}();

// How many decimal digits `value` has; one for 0.
constexpr std::size_t DecimalLength(std::uint64_t value) {
  // bit_width * log10(2) is the length or one less.
  const std::size_t guess = static_cast<std::size_t>(std::bit_width(value)) * 1233 >> 12;
  return std::max<std::size_t>(1, guess + (value >= kPowersOfTen[guess] ? 1 : 0));
}

}  // namespace wirepeek

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/digit_pairs.h"

// Fixed-width decimal digit writers shared by the text forms.
namespace wirepeek::TextForms {

// `value` is below 100. The index is widened first, so that the doubling is
// the load's own scale.
[[gnu::always_inline]] inline char* TwoDigits(char* out, std::uint32_t value) {
  std::memcpy(out, kDigitPairs.data() + std::size_t{value} * 2, 2);
  return out + 2;
}

// The first digits of value / 10^k as a fraction of 2^57, read off from the
// left: each multiplication by 100 lifts the next pair above bit 57. The
// multipliers are ceil(2^57 / 10^k), whose error stays below the last digit
// for every value of the width.
inline constexpr int kFractionBits = 57;
inline constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << kFractionBits) - 1;

// `hundred` is 100, held in a register: GCC would otherwise spell each
// multiplication as three shifts and adds.
[[gnu::always_inline]] inline std::uint64_t NextPair(char* out, std::uint64_t fraction,
                                                     std::uint64_t hundred) {
  fraction = (fraction & kFractionMask) * hundred;
  TwoDigits(out, static_cast<std::uint32_t>(fraction >> kFractionBits));
  return fraction;
}

// All nine digits of `value`, below 10^9, leading zeros too.
[[gnu::always_inline]] inline void NineDigits(char* out, std::uint32_t value) {
  std::uint64_t fraction = value * std::uint64_t{1'441'151'881};
  *out = static_cast<char>('0' + (fraction >> kFractionBits));
  std::uint64_t hundred = 100;
  asm("" : "+r"(hundred));
  fraction = NextPair(out + 1, fraction, hundred);
  fraction = NextPair(out + 3, fraction, hundred);
  fraction = NextPair(out + 5, fraction, hundred);
  NextPair(out + 7, fraction, hundred);
}

// All eight digits of `value`, below 10^8, leading zeros too.
[[gnu::always_inline]] inline void EightDigits(char* out, std::uint32_t value) {
  std::uint64_t fraction = value * std::uint64_t{144'115'188'076};
  TwoDigits(out, static_cast<std::uint32_t>(fraction >> kFractionBits));
  std::uint64_t hundred = 100;
  asm("" : "+r"(hundred));
  fraction = NextPair(out + 2, fraction, hundred);
  fraction = NextPair(out + 4, fraction, hundred);
  NextPair(out + 6, fraction, hundred);
}

}  // namespace wirepeek::TextForms

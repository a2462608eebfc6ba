#pragma once

#include <dragonbox/dragonbox.h>

#include <array>
#include <bit>
#include <cstdint>

// The shortest decimal of a finite float32 as dragonbox finds it, for its
// common cases, in line: what depends on the binary exponent alone comes from
// a table. The rare rest is left to the library.
namespace wirepeek::TextForms {

struct Float32Decimal {
  std::uint32_t significand;  // without trailing zeros
  int exponent;
};

namespace float32_decimal {

namespace policy = jkj::dragonbox::policy;

// floor(e * log10(2)) and floor(k * log2(10)) over the exponents of float32.
constexpr int FloorLog10Pow2(int e) { return (e * 315'653) >> 20; }
constexpr int FloorLog2Pow10(int k) { return (k * 1'741'647) >> 19; }

// What dragonbox computes first from the binary exponent: the cached power
// of ten, the shift of the significand, the interval's half-width delta and
// the exponent of the quotient by 100.
struct Step {
  std::uint64_t cache;
  std::uint32_t delta;
  std::int16_t beta;
  std::int16_t exponent;
};

inline constexpr std::array<Step, 255> kSteps = [] {
  std::array<Step, 255> steps{};
  for (int bits = 0; bits < 255; ++bits) {
    const int e = (bits == 0 ? 1 : bits) - 150;
    const int minusK = FloorLog10Pow2(e) - 1;
    const std::uint64_t cache =
        decltype(policy::cache::full)::get_cache<jkj::dragonbox::ieee754_binary32>(-minusK);
    const int beta = e + FloorLog2Pow10(-minusK);
    steps[static_cast<std::size_t>(bits)] = {cache, static_cast<std::uint32_t>(cache >> (63 - beta)),
                                             static_cast<std::int16_t>(beta),
                                             static_cast<std::int16_t>(minusK + 2)};
  }
  return steps;
}();

// `significand` * 10^exponent with the trailing zeros of `significand` moved
// into the exponent: n is a multiple of 100 when n times the inverse of 25,
// turned right by two, is no more than 2^32 / 100, as dragonbox has it.
[[gnu::always_inline]] inline Float32Decimal WithoutTrailingZeros(std::uint32_t significand, int exponent) {
  for (;;) {
    const std::uint32_t quotient = std::rotr(significand * 0xc28f'5c29U, 2);
    if (quotient > 0xffff'ffffU / 100) break;
    significand = quotient;
    exponent += 2;
  }
  const std::uint32_t quotient = std::rotr(significand * 0xcccc'cccdU, 1);
  if (quotient <= 0xffff'ffffU / 10) return {quotient, exponent + 1};
  return {significand, exponent};
}

}  // namespace float32_decimal

// REQUIRES: `value` is finite and not 0; its sign is ignored.
// Digits d1..dn without trailing zeros with value = d1..dn * 10^exponent: the
// shortest that read back as `value`, of those the nearest, a tie going to
// the even digit. A significand of 0 leaves the case to the library.
[[gnu::always_inline]] inline Float32Decimal ShortestDecimal(float value) {
  using float32_decimal::kSteps;
  using float32_decimal::WithoutTrailingZeros;
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t exponentBits = bits >> 23 & 0xff;
  const std::uint32_t fraction = bits & 0x7f'ffff;
  // A power of two has a narrower gap below it.
  if (fraction == 0) return {0, 0};
  const std::uint32_t twoFc = (exponentBits == 0 ? fraction : fraction | 0x80'0000) << 1;
  const float32_decimal::Step& step = kSteps[exponentBits];
  // The upper 64 bits of the 96-bit product, as dragonbox has them.
  __extension__ using Wide = unsigned __int128;
  const auto product = static_cast<std::uint64_t>(
      static_cast<Wide>(std::uint64_t{(twoFc | 1) << step.beta} << 32) * step.cache >> 64);
  const auto zi = static_cast<std::uint32_t>(product >> 32);
  std::uint32_t significand = zi / 100;
  std::uint32_t r = zi - 100 * significand;
  if (r < step.delta) {
    // Inside the interval, unless at its right end when that is excluded,
    // which nearest-to-even does for an odd significand.
    if (r != 0 || static_cast<std::uint32_t>(product) != 0 || (fraction & 1) == 0) {
      return WithoutTrailingZeros(significand, step.exponent);
    }
    --significand;
    r = 100;
  } else if (r == step.delta) {
    return {0, 0};
  }
  // One more digit, by the divisor 10: the distance from the interval's
  // centre, rounded to even where it is exactly halfway.
  significand *= 10;
  std::uint32_t dist = r - step.delta / 2 + 5;
  const bool approxParity = ((dist ^ 5) & 1) != 0;
  dist *= 6554;
  const bool divisible = (dist & 0xffff) < 6554;
  significand += dist >> 16;
  if (divisible) {
    // The parity of y, the exact centre, and whether y is an integer.
    const std::uint64_t low = twoFc * step.cache;
    const bool parity = (low >> (64 - step.beta) & 1) != 0;
    const bool integer = static_cast<std::uint32_t>(low >> (32 - step.beta)) == 0;
    if (parity != approxParity || (integer && significand % 2 != 0)) --significand;
  }
  return {significand, step.exponent - 1};
}

}  // namespace wirepeek::TextForms

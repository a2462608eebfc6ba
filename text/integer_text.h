#pragma once

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/decimal_length.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The decimal text of a 64-bit integer, the shortest, with a '-' when negative,
// inline and without a table: up to eight digits in one word, sixteen in
// one SSE2 register, each split by multiplications that work on all the
// lanes at once.
namespace wirepeek::IntegerText {

// The most bytes that Write touches: it may store past the end it returns.
inline constexpr std::size_t kRoom = 24;

// The eight digits of `value`, below 10^8, leading zeros too, as ASCII in
// a word whose lowest byte is the first digit: also for a writer of fixed
// columns, which places the word itself.
[[gnu::always_inline]] constexpr std::uint64_t EightDigitWord(std::uint32_t value) {
  const std::uint64_t high = value / 10'000;
  const std::uint64_t low = value % 10'000;
  // Two four-digit halves in 32-bit lanes, then four pairs in 16-bit
  // lanes, then eight digits in bytes; each quotient by multiplication.
  const std::uint64_t fours = high | low << 32;
  const std::uint64_t hundreds = (fours * 10'486 >> 20) & 0x0000007f'0000007f;
  const std::uint64_t pairs = (fours - 100 * hundreds) << 16 | hundreds;
  const std::uint64_t tens = (pairs * 103 >> 10) & 0x000f000f'000f000f;
  return ((pairs - 10 * tens) << 8 | tens) + 0x30303030'30303030;
}

// How many leading zeros a word from EightDigitWord has before its first
// significant digit; at most seven, so that zero keeps one digit.
inline unsigned LeadingZeros(std::uint64_t digits) {
  constexpr std::uint64_t kZeros = 0x30303030'30303030;
  return static_cast<unsigned>(std::countr_zero((digits - kZeros) | std::uint64_t{1} << 56)) / 8;
}

namespace detail {

inline constexpr std::uint64_t kEight = 100'000'000;

// The digits of a word from EightDigitWord without their leading zeros, at
// least one; stores all eight bytes.
inline char* Leading(char* out, std::uint64_t digits) {
  const unsigned zeros = LeadingZeros(digits);
  const std::uint64_t shifted = digits >> (8 * zeros);
  std::memcpy(out, &shifted, 8);
  return out + 8 - zeros;
}

#if defined(__SSE2__)
// The sixteen digits of `value`, below 10^16, leading zeros too, as ASCII
// in byte order.
inline __m128i SixteenDigits(std::uint64_t value) {
  // Two eight-digit halves in 64-bit lanes, split in four four-digit
  // quarters in 32-bit lanes (a quotient by 10^4 is a multiplication and a
  // shift), those in eight pairs in 16-bit lanes, and those in digits.
  const __m128i halves =
      _mm_set_epi64x(static_cast<long long>(value % kEight), static_cast<long long>(value / kEight));
  const __m128i fronts =
      _mm_srli_epi64(_mm_mul_epu32(halves, _mm_set1_epi32(static_cast<int>(0xd1b71759))), 45);
  const __m128i backs = _mm_sub_epi64(halves, _mm_mul_epu32(fronts, _mm_set1_epi32(10'000)));
  const __m128i quarters = _mm_or_si128(fronts, _mm_slli_epi64(backs, 32));
  // q / 100 as (q * 5243) >> 19, exact below 43,699.
  const __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(quarters, _mm_set1_epi16(5243)), 3);
  const __m128i rests = _mm_sub_epi16(quarters, _mm_mullo_epi16(hundreds, _mm_set1_epi16(100)));
  const __m128i pairs = _mm_or_si128(hundreds, _mm_slli_epi32(rests, 16));
  // p / 10 as (p * 6554) >> 16, exact below 16,389.
  const __m128i tens = _mm_mulhi_epu16(pairs, _mm_set1_epi16(6554));
  const __m128i ones = _mm_sub_epi16(pairs, _mm_mullo_epi16(tens, _mm_set1_epi16(10)));
  return _mm_add_epi8(_mm_or_si128(tens, _mm_slli_epi16(ones, 8)), _mm_set1_epi8('0'));
}

// The digits of `value`, from 10^8 to 10^16 - 1: scaled by a power of ten
// to sixteen digits, its own come first and are stored as one register.
inline char* NineToSixteen(char* out, std::uint64_t value) {
  const std::size_t length = DecimalLength(value);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), SixteenDigits(value * kPowersOfTen[16 - length]));
  return out + length;
}
#endif

}  // namespace detail

// REQUIRES: `out` has room for kRoom bytes.
inline char* Write(char* out, std::int64_t value) {
  if constexpr (std::endian::native != std::endian::little) {
    return std::to_chars(out, out + kRoom, value).ptr;  // the words below assume little-endian bytes
  } else {
    using detail::kEight;
    using detail::Leading;
    // Through unsigned arithmetic, so that the smallest value has a magnitude.
    auto magnitude = static_cast<std::uint64_t>(value);
    if (value < 0) {
      *out++ = '-';
      magnitude = 0 - magnitude;
    }
    // Most topic ids and small counts have one to three digits.
    if (magnitude < 100) {
      const auto small = static_cast<unsigned>(magnitude);
      out[0] = static_cast<char>('0' + small / 10);
      out[1] = static_cast<char>('0' + small % 10);
      const std::size_t skip = small < 10 ? 1 : 0;
      out[0] = out[skip];
      return out + 2 - skip;
    }
    if (magnitude < 1000) {
      const auto small = static_cast<unsigned>(magnitude);
      const unsigned pair = small % 100;
      out[0] = static_cast<char>('0' + small / 100);
      out[1] = static_cast<char>('0' + pair / 10);
      out[2] = static_cast<char>('0' + pair % 10);
      return out + 3;
    }
    if (magnitude < kEight) return Leading(out, EightDigitWord(static_cast<std::uint32_t>(magnitude)));
#if defined(__SSE2__)
    if (magnitude < kEight * kEight) return detail::NineToSixteen(out, magnitude);
    out = Leading(out, EightDigitWord(static_cast<std::uint32_t>(magnitude / (kEight * kEight))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), detail::SixteenDigits(magnitude % (kEight * kEight)));
    return out + 16;
#else
    const auto whole = [](char* at, std::uint64_t digits) {
      std::memcpy(at, &digits, 8);
      return at + 8;
    };
    if (magnitude < kEight * kEight) {
      out = Leading(out, EightDigitWord(static_cast<std::uint32_t>(magnitude / kEight)));
      return whole(out, EightDigitWord(static_cast<std::uint32_t>(magnitude % kEight)));
    }
    const std::uint64_t rest = magnitude % (kEight * kEight);
    out = Leading(out, EightDigitWord(static_cast<std::uint32_t>(magnitude / (kEight * kEight))));
    out = whole(out, EightDigitWord(static_cast<std::uint32_t>(rest / kEight)));
    return whole(out, EightDigitWord(static_cast<std::uint32_t>(rest % kEight)));
#endif
  }
}

}  // namespace wirepeek::IntegerText

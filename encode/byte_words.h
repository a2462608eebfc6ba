#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Text eight bytes at a time, in one 64-bit word: the scans and number reads
// of the encoder, without a loop over each byte.
namespace wirepeek::ByteWords {

inline constexpr std::uint64_t kLow = 0x0101010101010101;
inline constexpr std::uint64_t kHigh = 0x8080808080808080;

// The eight bytes at `p`, the first in the lowest.
inline std::uint64_t Load(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// The offset of the first byte whose flag (its top bit) is set in `flags`,
// 8 where none is. In the flag words below a flag may be wrong only above a
// right one, so the lowest is always right.
inline std::size_t FirstFlagged(std::uint64_t flags) {
  return static_cast<std::size_t>(std::countr_zero(flags)) / 8;
}
// The bytes of `word` that are `byte`.
inline std::uint64_t Equal(std::uint64_t word, char byte) {
  const std::uint64_t x = word ^ (kLow * static_cast<unsigned char>(byte));
  return (x - kLow) & ~x & kHigh;
}
// The bytes of `word` that a JSON string does not simply go on with: a
// quote, a backslash, a control character or a byte that is not ASCII.
inline std::uint64_t Special(std::uint64_t word) {
  const std::uint64_t below = (word - kLow * 0x20) & ~word & kHigh;
  return Equal(word, '"') | Equal(word, '\\') | below | (word & kHigh);
}
// The bytes of `word` that are no decimal digit.
inline std::uint64_t NonDigits(std::uint64_t word) {
  return ((word - kLow * '0') | (word + kLow * (0x7f - '9')) | word) & kHigh;
}

// The value of eight digit values (each byte 0 to 9), the first in the
// lowest byte: pairs of digits, then pairs of pairs, by multiplication.
[[gnu::always_inline]] inline std::uint32_t DigitValuesValue(std::uint64_t values) {
  values = values * 10 + (values >> 8);
  constexpr std::uint64_t kPairs = 0x000000ff000000ff;
  values = ((values & kPairs) * (100 + (std::uint64_t{1000000} << 32)) +
            ((values >> 16) & kPairs) * (1 + (std::uint64_t{10000} << 32))) >>
           32;
  return static_cast<std::uint32_t>(values);
}

// The value of eight decimal digits, the first in the lowest byte.
// REQUIRES: NonDigits(word) == 0
[[gnu::always_inline]] inline std::uint32_t EightDigitsValue(std::uint64_t word) {
  return DigitValuesValue(word - kLow * '0');
}

// The value of the first `count` (1 to 8) bytes of `word`, decimal digits:
// their digit values moved to the top, behind zeros. (What the subtraction
// borrows from the bytes after them is shifted out with those.)
[[gnu::always_inline]] inline std::uint32_t LeadingDigitsValue(std::uint64_t word, std::size_t count) {
  return DigitValuesValue((word - kLow * '0') << (64 - 8 * count));
}

// Whether the bytes at `p` are those of `word`, a literal of 4 to 16 bytes
// (without its NUL): in two loads of 4 or 8 bytes that may overlap, where a
// call to memcmp would cost more than the comparison.
template <std::size_t Size>
bool Same(const char* p, const char (&word)[Size]) {
  constexpr std::size_t kLength = Size - 1;
  static_assert(kLength >= 4 && kLength <= 16);
  using Part = std::conditional_t<kLength <= 8, std::uint32_t, std::uint64_t>;
  const auto part = [](const char* at) {
    Part bytes;
    std::memcpy(&bytes, at, sizeof bytes);
    return bytes;
  };
  constexpr std::size_t kLast = kLength - sizeof(Part);
  return part(p) == part(word) && part(p + kLast) == part(word + kLast);
}

}  // namespace wirepeek::ByteWords

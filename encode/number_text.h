#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

#include "encode/byte_words.h"

namespace wirepeek::NumberText {

// A JSON float token of a value that MessagePack holds at either width.
// --json writes a float 32 and a float 64 token each in the shortest digits
// of its own width, so the text tells them apart: a text that is the exact
// token of the preferred width is read at that width, else one that is the
// exact token of the other width at that one, else (a text written by hand)
// at the preferred width when it fits. "NaN", "Infinity" and "-Infinity"
// are the floats of those names.
struct Float {
  bool single;
  float float32;
  double float64;
};
// Nothing when the text is no float, or out of range at every width tried.
std::optional<Float> ReadFloat(std::string_view text, bool preferSingle);

// The value of a number text or special string at one width; nothing when
// it is out of that width's range or no number.
std::optional<double> ReadDouble(std::string_view text);
std::optional<float> ReadSingle(std::string_view text);

// The value of a plain decimal given as the integer of its digits and the
// count of them after the point, where that integer is at most 2^53 and
// the count at most 22: the integer and the power of ten are exact
// doubles, so their quotient is the double nearest the decimal. The float
// nearest that double is the float nearest the decimal too (a halfway
// point between floats that lay strictly between the two would be a
// nearer double), unless the double is itself such a halfway point. False
// there and outside those bounds, where only a full read is exact.
template <typename Value>
bool ExactQuotient(std::uint64_t digits, std::size_t fraction, bool negative, Value& value) {
  static constexpr std::array<double, 23> kPowersOfTen = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr std::uint64_t kExactIntegers = std::uint64_t{1} << 53;
  if (digits > kExactIntegers || fraction >= kPowersOfTen.size()) return false;
  const double quotient = static_cast<double>(digits) / kPowersOfTen[fraction];
  if constexpr (std::is_same_v<Value, float>) {
    // The 29 bits below a float's 24 bits of mantissa: one and all zeros
    // halfway between two floats.
    constexpr std::uint64_t kBelowFloat = (std::uint64_t{1} << 29) - 1;
    constexpr std::uint64_t kHalfway = std::uint64_t{1} << 28;
    if ((std::bit_cast<std::uint64_t>(quotient) & kBelowFloat) == kHalfway) return false;
  }
  value = static_cast<Value>(negative ? -quotient : quotient);
  return true;
}

// True for the texts that stand for NaN and the infinities.
bool IsSpecial(std::string_view text);

// A JSON number without fraction or exponent.
bool IsInteger(std::string_view text);
// An integer text of more than 18 digits, by the standard library.
template <typename Value>
bool ReadLongInteger(std::string_view text, Value& value);

// False when the text is no integer's or out of the type's range. Up to 18
// digits cannot overflow: the usual case, in line, eight digits a step. (A
// flag and an out-parameter rather than an optional, which GCC returns
// through a store and a load of another width, and a stall.)
template <typename Value>
bool ReadInteger(std::string_view text, Value& value) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::size_t digits = text.size() - (negative ? 1 : 0);
  if (digits == 0 || digits > 18 || (negative && !std::is_signed_v<Value>))
    return ReadLongInteger<Value>(text, value);
  const char* p = text.data() + (negative ? 1 : 0);
  const char* const end = text.data() + text.size();
  std::int64_t magnitude = 0;
  for (; end - p >= 8; p += 8) {
    const std::uint64_t word = ByteWords::Load(p);
    if (ByteWords::NonDigits(word) != 0) return false;
    magnitude = magnitude * 100000000 + ByteWords::EightDigitsValue(word);
  }
  for (; p != end; ++p) {
    const auto digit = static_cast<unsigned char>(*p - '0');
    if (digit > 9) return false;
    magnitude = magnitude * 10 + digit;
  }
  value = static_cast<Value>(negative ? -magnitude : magnitude);
  return true;
}
inline std::optional<std::int64_t> ReadInt64(std::string_view text) {
  std::int64_t value = 0;
  if (!ReadInteger(text, value)) return std::nullopt;
  return value;
}
inline std::optional<std::uint64_t> ReadUInt64(std::string_view text) {
  std::uint64_t value = 0;
  if (!ReadInteger(text, value)) return std::nullopt;
  return value;
}

}  // namespace wirepeek::NumberText

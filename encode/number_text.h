#pragma once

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

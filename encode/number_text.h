#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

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
std::optional<Value> ReadLongInteger(std::string_view text);

// Nothing when the text is no integer's or out of the type's range. Up to
// 18 digits cannot overflow: the usual case, in line.
template <typename Value>
std::optional<Value> ReadInteger(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::size_t digits = text.size() - (negative ? 1 : 0);
  if (digits == 0 || digits > 18 || (negative && !std::is_signed_v<Value>))
    return ReadLongInteger<Value>(text);
  std::int64_t magnitude = 0;
  for (std::size_t i = negative ? 1 : 0; i < text.size(); ++i) {
    const auto digit = static_cast<unsigned char>(text[i] - '0');
    if (digit > 9) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  return static_cast<Value>(negative ? -magnitude : magnitude);
}
inline std::optional<std::int64_t> ReadInt64(std::string_view text) {
  return ReadInteger<std::int64_t>(text);
}
inline std::optional<std::uint64_t> ReadUInt64(std::string_view text) {
  return ReadInteger<std::uint64_t>(text);
}

}  // namespace wirepeek::NumberText

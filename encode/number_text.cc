/*
 * Converts the texts of JSON numbers, and the names of the special floats, to values, and accepts
 * a text only when all of it is used. Floats try a quick exact read of short decimals first and
 * fall back to std::from_chars. ReadFloat() builds on this: it reads the text at both widths and
 * writes each value back to find which width the text came from.
 */
#include "encode/number_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "sink/json_cursor.h"

namespace wirepeek::NumberText {

namespace {

// A plain decimal (digits, then perhaps a point and digits, no exponent)
// of at most 17 digits, read into the integer of its digits and the count
// after the point: its value where ExactQuotient() gives it. False at any
// other text, for from_chars to read: the reads agree, this one is quicker.
template <typename Value>
bool ReadPlainDecimal(std::string_view text, Value& value) {
  constexpr std::size_t kMostDigits = 16;
  const char* p = text.data();
  const char* const end = p + text.size();
  // The sign is kept apart from the digits, since an integer 0 could not carry it: "-0" has to
  // give negative zero.
  const bool negative = p != end && *p == '-';
  if (negative) ++p;
  std::uint64_t digits = 0;
  std::size_t count = 0;
  const auto readDigits = [&] {
    const std::size_t before = count;
    // Goes on while count is at most 16, so a 17th digit is taken and an 18th is left for the end
    // check to refuse. 17 digits cannot overflow 64 bits.
    for (; p != end && *p >= '0' && *p <= '9' && count <= kMostDigits; ++p, ++count)
      digits = digits * 10 + static_cast<unsigned char>(*p - '0');
    return count - before;
  };
  if (readDigits() == 0) return false;
  std::size_t fraction = 0;
  if (p != end && *p == '.') {
    ++p;
    fraction = readDigits();
    if (fraction == 0) return false;
  }
  if (p != end) return false;
  // For "-12.50" digits is 1250 and fraction 2, so the value is -(1250 / 100) = -12.5.
  return ExactQuotient(digits, fraction, negative, value);
}

template <typename Value>
std::optional<Value> ReadAt(std::string_view text) {
  if (text == "NaN") return std::numeric_limits<Value>::quiet_NaN();
  if (text == "Infinity") return std::numeric_limits<Value>::infinity();
  if (text == "-Infinity") return -std::numeric_limits<Value>::infinity();
  Value value;
  if (ReadPlainDecimal(text, value)) return value;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
  // Out of range counts as no value, as "1e39" does for a float, and so do characters left over
  // after the number.
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// Whether --json writes exactly `text` for the token `value`.
template <typename Value>
bool IsTokenOf(std::string_view text, Value value) {
  char written[TextForms::kMaxLength + 8];
  JsonCursor cursor(written);
  if constexpr (std::is_same_v<Value, float>) {
    cursor.WriteSingleToken(value);
  } else {
    cursor.WriteDoubleToken(value);
  }
  return std::string_view(written, static_cast<std::size_t>(cursor.Cursor() - written)) == text;
}

}  // namespace

std::optional<double> ReadDouble(std::string_view text) { return ReadAt<double>(text); }
std::optional<float> ReadSingle(std::string_view text) { return ReadAt<float>(text); }

// Looks only for a point or an exponent letter, so the text must already be known to be a number.
bool IsInteger(std::string_view text) {
  return std::ranges::none_of(text, [](char c) { return c == '.' || c == 'e' || c == 'E'; });
}

// ReadInteger() also sends empty texts here, and negative ones for an unsigned type; from_chars
// refuses both.
template <typename Value>
bool ReadLongInteger(std::string_view text, Value& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end;
}
// The header only declares the template, so each type it is used with needs a line here.
template bool ReadLongInteger(std::string_view text, std::int64_t& value);
template bool ReadLongInteger(std::string_view text, std::uint64_t& value);

bool IsSpecial(std::string_view text) { return text == "NaN" || text == "Infinity" || text == "-Infinity"; }

// With preferSingle, "0.1" is the float's own token and stays single, while "0.10000000149011612"
// reads to the same float but is written back as "0.1", so it is taken as a double.
std::optional<Float> ReadFloat(std::string_view text, bool preferSingle) {
  const std::optional<float> single = ReadSingle(text);
  const std::optional<double> wide = ReadDouble(text);
  if (!single && !wide) return std::nullopt;
  // The zeros only fill in for a failed read; each return below picks a width whose read
  // succeeded.
  const Float asSingle{true, single.value_or(0), 0};
  const Float asDouble{false, 0, wide.value_or(0)};
  if (IsSpecial(text)) return preferSingle ? asSingle : asDouble;
  const bool singleToken = single && IsTokenOf(text, *single);
  const bool doubleToken = wide && IsTokenOf(text, *wide);
  if (preferSingle ? singleToken : doubleToken) return preferSingle ? asSingle : asDouble;
  if (singleToken || doubleToken) return singleToken ? asSingle : asDouble;
  // Reached by texts that are neither width's token, such as "0.10". One too large for a float,
  // such as "1e39", goes on to the double even when single is preferred.
  if (preferSingle && single) return asSingle;
  if (wide) return asDouble;
  return std::nullopt;
}

}  // namespace wirepeek::NumberText

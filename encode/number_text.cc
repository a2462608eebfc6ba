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
// whose digits make an integer of at most 2^53, with at most 22 after the
// point: that integer and the power of ten are exact doubles, so their
// quotient is the double nearest the decimal. The float nearest that double
// is the float nearest the decimal too (a halfway point between floats
// that lay strictly between the two would be a nearer double), unless the
// double is itself such a halfway point. False there and at any other
// text, for from_chars to read: the reads agree, this one is quicker.
template <typename Value>
bool ReadPlainDecimal(std::string_view text, Value& value) {
  static constexpr std::array<double, 23> kPowersOfTen = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr std::uint64_t kExactIntegers = std::uint64_t{1} << 53;
  constexpr std::size_t kMostDigits = 16;
  const char* p = text.data();
  const char* const end = p + text.size();
  const bool negative = p != end && *p == '-';
  if (negative) ++p;
  std::uint64_t digits = 0;
  std::size_t count = 0;
  const auto readDigits = [&] {
    const std::size_t before = count;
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
  if (p != end || digits > kExactIntegers || fraction >= kPowersOfTen.size()) return false;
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

template <typename Value>
std::optional<Value> ReadAt(std::string_view text) {
  if (text == "NaN") return std::numeric_limits<Value>::quiet_NaN();
  if (text == "Infinity") return std::numeric_limits<Value>::infinity();
  if (text == "-Infinity") return -std::numeric_limits<Value>::infinity();
  Value value;
  if (ReadPlainDecimal(text, value)) return value;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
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

bool IsInteger(std::string_view text) {
  return std::ranges::none_of(text, [](char c) { return c == '.' || c == 'e' || c == 'E'; });
}

template <typename Value>
bool ReadLongInteger(std::string_view text, Value& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end;
}
template bool ReadLongInteger(std::string_view text, std::int64_t& value);
template bool ReadLongInteger(std::string_view text, std::uint64_t& value);

bool IsSpecial(std::string_view text) { return text == "NaN" || text == "Infinity" || text == "-Infinity"; }

std::optional<Float> ReadFloat(std::string_view text, bool preferSingle) {
  const std::optional<float> single = ReadSingle(text);
  const std::optional<double> wide = ReadDouble(text);
  if (!single && !wide) return std::nullopt;
  const Float asSingle{true, single.value_or(0), 0};
  const Float asDouble{false, 0, wide.value_or(0)};
  if (IsSpecial(text)) return preferSingle ? asSingle : asDouble;
  const bool singleToken = single && IsTokenOf(text, *single);
  const bool doubleToken = wide && IsTokenOf(text, *wide);
  if (preferSingle ? singleToken : doubleToken) return preferSingle ? asSingle : asDouble;
  if (singleToken || doubleToken) return singleToken ? asSingle : asDouble;
  if (preferSingle && single) return asSingle;
  if (wide) return asDouble;
  return std::nullopt;
}

}  // namespace wirepeek::NumberText

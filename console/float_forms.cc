#include <dragonbox/dragonbox.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "console/decimal_digits.h"
#include "console/text_forms.h"

// The shortest round-trip digits of a float, laid out with no call into the
// C library: every copy is of a fixed size within the room the caller gives.
namespace wirepeek::TextForms {

namespace {

// The digits of the widest significand a format's shortest form has, which
// is also the most integer digits its plain notation shows.
template <typename Float>
constexpr int kFieldDigits = std::is_same_v<Float, float> ? 9 : 17;

template <typename Float>
using Significand = std::conditional_t<std::is_same_v<Float, float>, std::uint32_t, std::uint64_t>;

template <typename Float>
constexpr auto kPowers = [] {
  std::array<Significand<Float>, kFieldDigits<Float> + 1> powers{};
  powers[0] = 1;
  for (std::size_t k = 1; k < powers.size(); ++k) powers[k] = powers[k - 1] * 10;
  return powers;
}();

// The number of decimal digits of `value`, from 1 to the field's.
template <typename Float>
[[gnu::always_inline]] inline int DigitCount(Significand<Float> value) {
  // bit_width * log10(2) is the count or one less.
  const std::size_t guess = static_cast<std::size_t>(std::bit_width(value)) * 1233 >> 12;
  return static_cast<int>(guess) + (value >= kPowers<Float>[guess] ? 1 : 0);
}

// The field's digits of `value`, below 10^field, leading zeros too.
[[gnu::always_inline]] inline void FieldDigits(char* out, std::uint32_t value) { NineDigits(out, value); }
[[gnu::always_inline]] inline void FieldDigits(char* out, std::uint64_t value) {
  const std::uint64_t high = value / 1'000'000'000;
  EightDigits(out, static_cast<std::uint32_t>(high));
  NineDigits(out + 8, static_cast<std::uint32_t>(value - high * 1'000'000'000));
}

// Moves the kSize bytes at `from` one place on, at once.
template <std::size_t kSize>
[[gnu::always_inline]] inline void MoveRight(char* from) {
  char bytes[kSize];
  std::memcpy(bytes, from, kSize);
  std::memcpy(from + 1, bytes, kSize);
}

char* Copy(char* out, const char* text, std::size_t size) {
  std::memcpy(out, text, size);
  return out + size;
}

// Lays out the shortest digits d1..dn that read back as |value|, of those
// the nearest to it, a tie going to the even digit: |value| = 0.d1..dn * 10^s.
// The digits are written as the significand times 10^(field - n), so that
// the field's width of them holds the digits and then zeros.
template <typename Float>
[[gnu::always_inline]] inline char* FormatFloat(char* out, Float value) {
  using Bits = Significand<Float>;
  constexpr int kField = kFieldDigits<Float>;
  constexpr int kSignificandBits = std::numeric_limits<Float>::digits - 1;
  const auto bits = std::bit_cast<Bits>(value);
  constexpr Bits kExponentMask = (~Bits{0} >> 1) & ~((Bits{1} << kSignificandBits) - 1);
  if ((bits & kExponentMask) == kExponentMask) {
    if ((bits & ((Bits{1} << kSignificandBits) - 1)) != 0) return Copy(out, "NaN", 3);
    return bits >> (sizeof(Bits) * 8 - 1) != 0 ? Copy(out, "-Infinity", 9) : Copy(out, "Infinity", 8);
  }
  if (bits >> (sizeof(Bits) * 8 - 1) != 0) *out++ = '-';
  if (static_cast<Bits>(bits << 1) == 0) {
    *out = '0';
    return out + 1;
  }
  namespace policy = jkj::dragonbox::policy;
  const auto decimal =
      jkj::dragonbox::to_decimal(value, policy::sign::ignore, policy::trailing_zero::remove,
                                 policy::decimal_to_binary_rounding::nearest_to_even,
                                 policy::binary_to_decimal_rounding::to_even, policy::cache::full);
  const Bits significand = decimal.significand;
  const int n = DigitCount<Float>(significand);
  const Bits field = significand * kPowers<Float>[static_cast<std::size_t>(kField - n)];
  const int s = decimal.exponent + n;

  if (s > kField || s < -3) {
    // d1.d2..dnE±XX: the digits one place on, the first moved back.
    FieldDigits(out + 1, field);
    out[0] = out[1];
    out[1] = '.';
    out += n > 1 ? n + 1 : 1;
    const int exponent = s - 1;
    out[0] = 'E';
    out[1] = exponent < 0 ? '-' : '+';
    out += 2;
    const auto magnitude = static_cast<std::uint32_t>(exponent < 0 ? -exponent : exponent);
    if (magnitude < 100) return TwoDigits(out, magnitude);
    *out = static_cast<char>('0' + magnitude / 100);
    return TwoDigits(out + 1, magnitude % 100);
  }
  if (s >= n) {
    FieldDigits(out, field);
    return out + s;
  }
  if (s > 0) {
    // The digits after the point move one place on. Zeros first, so that
    // the fixed-size move reads only written bytes.
    std::memcpy(out + kField - 1, "00000000", 8);
    FieldDigits(out, field);
    if (kField == 9 || n - s <= 8) {
      MoveRight<8>(out + s);
    } else {
      MoveRight<16>(out + s);
    }
    out[s] = '.';
    return out + n + 1;
  }
  // 0.[000]d1..dn
  std::memcpy(out, "0.000000", 8);
  FieldDigits(out + 2 - s, field);
  return out + 2 - s + n;
}

}  // namespace

char* FormatDouble(char* out, double value) { return FormatFloat(out, value); }

char* FormatSingle(char* out, float value) { return FormatFloat(out, value); }

}  // namespace wirepeek::TextForms

#include <dragonbox/dragonbox.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "text/decimal_digits.h"
#include "text/float32_decimal.h"
#include "text/text_forms.h"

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

// For each floor(log2(value)) of a significand: the smallest value with one
// digit more than the least such values have, and that least count.
template <typename Float>
struct DigitStep {
  Significand<Float> threshold;
  int digits;
};

template <typename Float>
constexpr auto kDigitSteps = [] {
  std::array<DigitStep<Float>, sizeof(Significand<Float>) * 8> steps{};
  for (std::size_t log2 = 0; log2 < steps.size(); ++log2) {
    const Significand<Float> least = Significand<Float>{1} << log2;
    Significand<Float> power = 1;
    int digits = 1;
    for (; least / power >= 10; power *= 10) ++digits;
    const bool last = power > std::numeric_limits<Significand<Float>>::max() / 10;
    steps[log2] = {last ? std::numeric_limits<Significand<Float>>::max() : power * 10, digits};
  }
  return steps;
}();

// A field of kWidth digits: 10^(kWidth - n) for each digit count n.
template <int kWidth>
using Field = std::conditional_t<kWidth == 9, std::uint32_t, std::uint64_t>;

template <int kWidth>
constexpr auto kFieldScales = [] {
  std::array<Field<kWidth>, std::size_t{kWidth} + 1> scales{};
  Field<kWidth> scale = 1;
  for (int n = kWidth; n >= 0; --n, scale *= 10) scales[static_cast<std::size_t>(n)] = scale;
  return scales;
}();

// The field's digits of `value`, below 10^field, leading zeros too.
[[gnu::always_inline]] inline void FieldDigits(char* out, std::uint32_t value) { NineDigits(out, value); }
[[gnu::always_inline]] inline void FieldDigits(char* out, std::uint64_t value) {
  const std::uint64_t high = value / 1'000'000'000;
  EightDigits(out, static_cast<std::uint32_t>(high));
  NineDigits(out + 8, static_cast<std::uint32_t>(value - high * 1'000'000'000));
}

// Eight bytes of a form's start and of zeros, copied at once.
constexpr std::array<char, 8> kEightZeros = {'0', '0', '0', '0', '0', '0', '0', '0'};
constexpr std::array<char, 8> kZeroPoint = {'0', '.', '0', '0', '0', '0', '0', '0'};
// What a number token adds to an integer's digits.
constexpr std::array<char, 2> kPointZero = {'.', '0'};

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

// Lays out the n digits d1..dn of a value 0.d1..dn * 10^s, given as a field
// of kWidth digits: the digits and then zeros; as a number token, an
// integer's digits with ".0" after them.
template <typename Float, int kWidth, bool kToken>
[[gnu::always_inline]] inline char* LayOutField(char* out, Field<kWidth> field, int n, int s) {
  // The most integer digits of the plain notation.
  constexpr int kPlain = kFieldDigits<Float>;
  if (s > kPlain || s < -3) {
    // d1.d2..dnE±XX: the digits one place on, the first moved back.
    FieldDigits(out + 1, field);
    out[0] = out[1];
    out[1] = '.';
    out += n > 1 ? n + 1 : 1;
    const int power = s - 1;
    out[0] = 'E';
    out[1] = power < 0 ? '-' : '+';
    out += 2;
    const auto magnitude = static_cast<std::uint32_t>(power < 0 ? -power : power);
    if (magnitude < 100) return TwoDigits(out, magnitude);
    *out = static_cast<char>('0' + magnitude / 100);
    return TwoDigits(out + 1, magnitude % 100);
  }
  if (s >= n) {
    // A narrow field of a wide format: the zeros up to its widest integer.
    if constexpr (kPlain > kWidth) {
      static_assert(kPlain - kWidth == 8);
      std::memcpy(out + kWidth, kEightZeros.data(), 8);
    }
    FieldDigits(out, field);
    if constexpr (kToken) return Copy(out + s, kPointZero.data(), kPointZero.size());
    return out + s;
  }
  if (s > 0) {
    // The digits after the point move one place on. Zeros first, so that
    // the fixed-size move reads only written bytes.
    std::memcpy(out + kWidth - 1, kEightZeros.data(), 8);
    FieldDigits(out, field);
    if (kWidth == 9 || n - s <= 8) {
      MoveRight<8>(out + s);
    } else {
      MoveRight<16>(out + s);
    }
    out[s] = '.';
    return out + n + 1;
  }
  // 0.[000]d1..dn
  std::memcpy(out, kZeroPoint.data(), 8);
  FieldDigits(out + 2 - s, field);
  return out + 2 - s + n;
}

// Lays out the digits d1..dn of significand * 10^exponent, which has no
// trailing zeros: in a field of nine digits where they fit, as most do.
template <typename Float, bool kToken>
[[gnu::always_inline]] inline char* LayOut(char* out, Significand<Float> significand, int exponent) {
  // Not 0, so that the logarithm needs no check.
  const auto& digitStep = kDigitSteps<Float>[static_cast<std::size_t>(std::bit_width(significand | 1) - 1)];
  const int n = digitStep.digits + (significand >= digitStep.threshold ? 1 : 0);
  const int s = exponent + n;
  const auto index = static_cast<std::size_t>(n);
  if constexpr (std::is_same_v<Float, double>) {
    if (n > 9) return LayOutField<Float, 17, kToken>(out, significand * kFieldScales<17>[index], n, s);
  }
  return LayOutField<Float, 9, kToken>(out, static_cast<std::uint32_t>(significand) * kFieldScales<9>[index],
                                       n, s);
}

// The shortest digits of |value|, finite and not 0, by the library itself.
template <typename Float, bool kToken>
[[gnu::always_inline]] inline char* LayOutByLibrary(char* out, Float value) {
  namespace policy = jkj::dragonbox::policy;
  const auto decimal =
      jkj::dragonbox::to_decimal(value, policy::sign::ignore, policy::trailing_zero::remove,
                                 policy::decimal_to_binary_rounding::nearest_to_even,
                                 policy::binary_to_decimal_rounding::to_even, policy::cache::full);
  return LayOut<Float, kToken>(out, decimal.significand, decimal.exponent);
}

// Out of line, so that the common case keeps its values in the registers a
// call may clobber and saves none.
template <bool kToken>
[[gnu::noinline]] char* LayOutSingleByLibrary(char* out, float value) {
  return LayOutByLibrary<float, kToken>(out, value);
}

// The shortest digits d1..dn that read back as |value|, of those the nearest
// to it, a tie going to the even digit.
template <typename Float, bool kToken>
[[gnu::always_inline]] inline char* FormatFloat(char* out, Float value) {
  using Bits = Significand<Float>;
  constexpr int kSignificandBits = std::numeric_limits<Float>::digits - 1;
  const auto bits = std::bit_cast<Bits>(value);
  constexpr Bits kExponentMask = (~Bits{0} >> 1) & ~((Bits{1} << kSignificandBits) - 1);
  if ((bits & kExponentMask) == kExponentMask) {
    if ((bits & ((Bits{1} << kSignificandBits) - 1)) != 0) return Copy(out, "NaN", 3);
    return bits >> (sizeof(Bits) * 8 - 1) != 0 ? Copy(out, "-Infinity", 9) : Copy(out, "Infinity", 8);
  }
  if (bits >> (sizeof(Bits) * 8 - 1) != 0) *out++ = '-';
  if (static_cast<Bits>(bits << 1) == 0) {
    if constexpr (kToken) return Copy(out, "0.0", 3);
    *out = '0';
    return out + 1;
  }
  if constexpr (std::is_same_v<Float, float>) {
    const Float32Decimal decimal = ShortestDecimal(value);
    if (decimal.significand == 0) return LayOutSingleByLibrary<kToken>(out, value);
    return LayOut<float, kToken>(out, decimal.significand, decimal.exponent);
  } else {
    return LayOutByLibrary<Float, kToken>(out, value);
  }
}

}  // namespace

char* FormatDouble(char* out, double value) { return FormatFloat<double, false>(out, value); }

char* FormatSingle(char* out, float value) { return FormatFloat<float, false>(out, value); }

char* FormatDoubleToken(char* out, double value) { return FormatFloat<double, true>(out, value); }

char* FormatSingleToken(char* out, float value) { return FormatFloat<float, true>(out, value); }

}  // namespace wirepeek::TextForms

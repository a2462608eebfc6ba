#include "console/shortest_float.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "console/digit_pairs.h"

namespace wirepeek::TextForms {

namespace {

// 10^k for k from -64 to 63, more than floats need. Up to 10^22 the values
// are exact; beyond, each is a product or quotient of exact ones, a few
// roundings off.
constexpr int kPowerBias = 64;
constexpr std::size_t kPowerCount = 128;
constexpr std::array<double, kPowerCount> kPowers = [] {
  std::array<double, kPowerCount> powers{};
  std::array<double, 23> exact{};
  exact[0] = 1;
  for (std::size_t k = 1; k < exact.size(); ++k) exact[k] = exact[k - 1] * 10;
  for (int k = -kPowerBias; k < kPowerBias; ++k) {
    const int magnitude = k < 0 ? -k : k;
    double power = magnitude <= 22 ? exact[static_cast<std::size_t>(magnitude)]
                   : magnitude <= 44
                       ? exact[22] * exact[static_cast<std::size_t>(magnitude - 22)]
                       : exact[22] * exact[22] * exact[static_cast<std::size_t>(magnitude - 44)];
    const int index = k + kPowerBias;
    powers[static_cast<std::size_t>(index)] = k < 0 ? 1 / power : power;
  }
  return powers;
}();

double Power(int k) {
  const int index = k + kPowerBias;
  return kPowers[static_cast<std::size_t>(index)];
}

// A relative bound, with room to spare, on the error of the scaled values
// below: one rounding of the product and a few in the power.
constexpr double kRelativeError = 1e-14;

constexpr std::array<std::uint32_t, 10> kIntegerPowers = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000,
};

// The numbers around the value scaled by 10^k, so that decimals of nine
// significant digits are the integers.
class Scaled {
 public:
  Scaled(double exact, int k) : k_(k), scale_(Power(k)), value_(exact * scale_) {}

  double Value() const { return value_; }
  double Apply(double x) const { return x * scale_; }

  // The sign of integer - x * 10^k: -1, 0 or 1, or 2 where it cannot be
  // told. Near 0 it is taken from one fused, exactly rounded step with an
  // exact power of ten.
  int Compare(double integer, double x) const {
    const double difference = integer - x * scale_;
    if (std::fabs(difference) >= value_ * kRelativeError) return difference < 0 ? -1 : 1;
    if (k_ > 22 || k_ < -22) return 2;
    const double exactDifference =
        k_ >= 0 ? -std::fma(x, scale_, -integer) : std::fma(integer, Power(-k_), -x);
    return exactDifference < 0 ? -1 : exactDifference > 0 ? 1 : 0;
  }

 private:
  int k_;
  double scale_;
  double value_;
};

constexpr int kUnsure = 2;

// The integer part of a scaled number, which lies between 0 and 2^32.
double Truncate(double x) { return static_cast<double>(static_cast<std::uint32_t>(x)); }

}  // namespace

int ShortestDigits(float value, char* digits, int& exponent) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t fraction = bits & 0x7fffff;
  const int biased = static_cast<int>(bits >> 23);
  // The value is m * 2^q. The numbers that read back as it reach half a gap
  // to each side, a quarter of a gap below a power of two, where the gap
  // beneath is half as wide. A number exactly on a bound reads back as the
  // float of even mantissa.
  const int q = (biased == 0 ? 1 : biased) - 150;
  const double halfGap = std::bit_cast<double>(static_cast<std::uint64_t>(q - 1 + 1023) << 52);
  const double below = fraction == 0 && biased > 1 ? halfGap / 2 : halfGap;
  const bool included = (bits & 1) == 0;
  const double exact = value;  // every float is a double
  const double low = exact - below;
  const double high = exact + halfGap;

  // The decimal exponent: from the binary one, 2^e <= value < 2^(e+1), times
  // log10(2) ~ 78913 / 2^18, is off by at most one.
  const int binary = q + static_cast<int>(std::bit_width(biased == 0 ? fraction : fraction | 0x800000)) - 1;
  int decimal = (binary * 78913) >> 18;
  if (exact >= Power(decimal + 1)) ++decimal;
  if (exact < Power(decimal)) --decimal;

  // At nine digits, 10^8 <= value < 10^9, the numbers that read back form
  // the integers from `least` to `most`; a float's gap there is wider than 1.
  const Scaled scaled(exact, 8 - decimal);
  const auto readsBack = [&](double integer, double bound, int outside) {
    const int side = scaled.Compare(integer, bound);
    return side == kUnsure ? kUnsure : side == outside || (side == 0 && !included) ? 0 : 1;
  };
  // The integers next to each scaled bound, truncated, decide the range.
  const auto nearBound = [&](double bound, int outside, std::uint32_t& found) {
    const double truncated = Truncate(scaled.Apply(bound));
    for (const double offset : {outside * 1.0, 0.0, -outside * 1.0}) {
      const int inside = readsBack(truncated + offset, bound, outside);
      if (inside == kUnsure) return false;
      if (inside == 1) {
        found = static_cast<std::uint32_t>(truncated + offset);
        return true;
      }
    }
    return false;
  };
  std::uint32_t most = 0;
  std::uint32_t least = 0;
  if (!nearBound(high, 1, most) || !nearBound(low, -1, least)) return 0;
  if (most == 0 || least == 0 || least > most) return 0;

  // The fewest digits: drop the last digit while a multiple of the next
  // power of ten is still in range. Kept in units of that power, the range
  // runs from the ceiling of `least` to the floor of `most`.
  auto nearest = static_cast<std::uint32_t>(scaled.Value());
  int dropped = 0;
  while (dropped < 8 && most / 10 >= (least + 9) / 10) {
    most /= 10;
    least = (least + 9) / 10;
    nearest /= 10;
    ++dropped;
  }
  // Of the multiples there, the nearest to the value; a true tie takes the
  // even one.
  const std::uint32_t down = nearest;
  const std::uint32_t up = down + 1;
  const bool downInside = down >= least && down <= most;
  const bool upInside = up >= least && up <= most;
  std::uint32_t integer = downInside ? down : up;
  if (downInside && upInside) {
    const double middle = (down + 0.5) * kIntegerPowers[static_cast<std::size_t>(dropped)];
    const int fromMiddle = scaled.Compare(middle, exact);
    if (fromMiddle == kUnsure) return 0;
    if (fromMiddle < 0 || (fromMiddle == 0 && down % 2 != 0)) integer = up;
  }

  exponent = decimal;
  int length = 9 - dropped;
  // Rounding up from 9...9 gives a power of ten: the single digit 1.
  if (integer == kIntegerPowers[static_cast<std::size_t>(length)]) {
    integer = 1;
    length = 1;
    ++exponent;
  }
  while (length > 1 && integer % 10 == 0) {
    integer /= 10;
    --length;
  }
  // Two digits per division, from the last.
  int i = length;
  for (; i >= 2; i -= 2, integer /= 100) {
    std::memcpy(digits + i - 2, &kDigitPairs[std::size_t{2} * (integer % 100)], 2);
  }
  if (i == 1) digits[0] = static_cast<char>('0' + integer);
  return length;
}

}  // namespace wirepeek::TextForms

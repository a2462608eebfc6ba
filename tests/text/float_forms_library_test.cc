#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "text/text_forms.h"

// FormatDouble and FormatSingle against the same layout built from the
// standard library's shortest round-trip digits.
namespace wirepeek::testing {
namespace {

template <typename Float>
constexpr int kThreshold = sizeof(Float) == sizeof(double) ? 17 : 9;

template <typename Float>
std::string Library(Float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  std::string text = std::signbit(value) ? "-" : "";
  if (value == 0) return text += '0';
  // d[.ddd]e±XX
  char scientific[64];
  *std::to_chars(scientific, scientific + sizeof scientific - 1, std::fabs(value),
                 std::chars_format::scientific)
       .ptr = '\0';
  char* e = std::strchr(scientific, 'e');
  std::string digits(1, scientific[0]);
  if (e - scientific > 1) digits.append(scientific + 2, e);
  const int exponent = std::atoi(e + 1);
  const int n = static_cast<int>(digits.size());
  const int s = exponent + 1;  // value = 0.d1..dn * 10^s
  if (s > std::max(n, kThreshold<Float>) || s < -3) {
    text += digits[0];
    if (n > 1) text.append(".").append(digits, 1);
    char power[16];
    std::snprintf(power, sizeof power, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return text += power;
  }
  if (s >= n) return text.append(digits).append(static_cast<std::size_t>(s - n), '0');
  if (s > 0)
    return text.append(digits, 0, static_cast<std::size_t>(s))
        .append(".")
        .append(digits, static_cast<std::size_t>(s));
  return text.append("0.").append(static_cast<std::size_t>(-s), '0').append(digits);
}

std::string Formatted(double value) {
  char text[TextForms::kMaxLength];
  return {text, TextForms::FormatDouble(text, value)};
}

std::string Formatted(float value) {
  char text[TextForms::kMaxLength];
  return {text, TextForms::FormatSingle(text, value)};
}

std::string FormattedToken(double value) {
  char text[TextForms::kMaxLength];
  return {text, TextForms::FormatDoubleToken(text, value)};
}

std::string FormattedToken(float value) {
  char text[TextForms::kMaxLength];
  return {text, TextForms::FormatSingleToken(text, value)};
}

// As a JSON number token: the library's form, with ".0" where it would
// read as an integer.
template <typename Float>
std::string LibraryToken(Float value) {
  std::string text = Library(value);
  if (text.find_first_of(".E") == std::string::npos) text += ".0";
  return text;
}

template <typename Float>
void ExpectAgreement(const std::vector<Float>& values) {
  for (const Float value : values) {
    for (const Float signedValue : {value, -value}) {
      const auto bits =
          std::bit_cast<std::conditional_t<sizeof(Float) == 8, std::uint64_t, std::uint32_t>>(signedValue);
      ASSERT_EQ(Formatted(signedValue), Library(signedValue)) << bits;
      if (std::isfinite(signedValue)) {
        ASSERT_EQ(FormattedToken(signedValue), LibraryToken(signedValue)) << bits;
      }
    }
  }
}

// A fixed stream of well mixed 64-bit numbers, the k-th independent of the
// others, so that threads can share one stream.
std::uint64_t Mixed(std::uint64_t k) {
  std::uint64_t z = k * 0x9e3779b97f4a7c15 + 0x9e3779b97f4a7c15;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
  z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
  return z ^ (z >> 31);
}

// Ties between two shortest candidates (2098362.25 lies halfway between two
// 8-digit decimals), bounds that are themselves short decimals (the floats
// from 2^24 on are even integers, bounds odd ones), powers of two with their
// narrower gap below, the subnormals and both ends of the range.
TEST(Float32FormAgainstLibrary, HardCases) {
  std::vector<float> values = {
      2098362.25F,
      2128281.25F,
      16777466.0F,
      16779794.0F,
      16777216.0F,
      16777218.0F,
      0.1F,
      1.0F / 3,
      1e8F,
      1e9F,
      123456789.0F,
      999999936.0F,
      4.0F,
      0.00001F,
      9.999999e-5F,
      7.0F,
      1e-45F,
      std::numeric_limits<float>::denorm_min(),
      std::numeric_limits<float>::min(),
      std::numeric_limits<float>::max(),
      0.0F,
      std::numeric_limits<float>::infinity(),
      std::numeric_limits<float>::quiet_NaN(),
  };
  for (int power = -149; power <= 127; ++power) values.push_back(std::ldexp(1.0F, power));
  for (std::uint32_t bits = 1; bits < 4096; ++bits) values.push_back(std::bit_cast<float>(bits));
  ExpectAgreement(values);
}

// Halfway cases (2^50 + 0.25 lies between two 17-digit decimals), powers of
// two and their neighbours, powers of ten, the subnormals and both ends.
TEST(Float64FormAgainstLibrary, HardCases) {
  std::vector<double> values = {
      0x1p50 + 0.25,
      0x1p50 + 0.75,
      0x1p51 + 0.5,
      0x1p53,
      0x1p53 + 2,
      0.1,
      1.0 / 3,
      5e-324,
      1e23,
      9007199254740993.0,
      // Integers about where the plain notation ends, which a number
      // token shows with ".0".
      4.0,
      1e16,
      1e17 - 16,
      1e17,
      1e18,
      std::numeric_limits<double>::min(),
      std::numeric_limits<double>::max(),
      0.0,
      std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::quiet_NaN(),
  };
  for (int power = -1074; power <= 1023; ++power) {
    const double two = std::ldexp(1.0, power);
    values.insert(values.end(), {two, std::nextafter(two, 0.0), std::nextafter(two, 2 * two)});
  }
  for (int power = -323; power <= 308; ++power)
    values.push_back(std::strtod(("1e" + std::to_string(power)).c_str(), nullptr));
  for (std::uint64_t bits = 1; bits < 4096; ++bits) values.push_back(std::bit_cast<double>(bits));
  ExpectAgreement(values);
}

// A spread of every bit pattern of a float, and random ones of a double.
TEST(Float32FormAgainstLibrary, SampleOfAllBitPatterns) {
  std::vector<float> values;
  for (std::uint32_t bits = 1; bits < 0x7fffffff; bits += 4099) values.push_back(std::bit_cast<float>(bits));
  ExpectAgreement(values);
}

TEST(Float64FormAgainstLibrary, RandomBitPatterns) {
  std::vector<double> values;
  for (std::uint64_t k = 0; k < 200000; ++k) values.push_back(std::bit_cast<double>(Mixed(k)));
  ExpectAgreement(values);
}

// Runs check(k) for every k below count, over all cores; returns the number
// of values that disagreed.
std::uint64_t CountMismatches(std::uint64_t count, const std::function<bool(std::uint64_t)>& agrees) {
  const unsigned threads = std::max(1U, std::thread::hardware_concurrency());
  std::atomic<std::uint64_t> mismatches = 0;
  std::vector<std::thread> workers;
  for (unsigned worker = 0; worker < threads; ++worker) {
    workers.emplace_back([&, worker] {
      std::uint64_t found = 0;
      for (std::uint64_t k = worker; k < count; k += threads) found += agrees(k) ? 0U : 1U;
      mismatches += found;
    });
  }
  for (std::thread& worker : workers) worker.join();
  return mismatches;
}

template <typename Float>
bool Agrees(Float value) {
  return Formatted(value) == Library(value);
}

// All 2^32 bit patterns: over a minute on many cores, so run on request
// with --gtest_also_run_disabled_tests.
TEST(Float32FormAgainstLibrary, DISABLED_EveryFloat) {
  const std::uint64_t count = std::uint64_t{1} << 32;
  const std::uint64_t mismatches = CountMismatches(
      count, [](std::uint64_t k) { return Agrees(std::bit_cast<float>(static_cast<std::uint32_t>(k))); });
  std::printf("%llu floats, %llu mismatches\n", static_cast<unsigned long long>(count),
              static_cast<unsigned long long>(mismatches));
  EXPECT_EQ(mismatches, 0U);
}

// A family of doubles: the k-th of `count`.
struct Family {
  const char* name;
  std::uint64_t count;
  std::function<double(std::uint64_t)> value;
};

// `value` moved by `steps` units in the last place.
double Step(double value, std::int64_t steps) {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(value) + static_cast<std::uint64_t>(steps));
}

// Over 10^9 doubles, random and structured: most of a minute on many cores,
// so run on request with --gtest_also_run_disabled_tests.
TEST(Float64FormAgainstLibrary, DISABLED_BillionDoubles) {
  const std::vector<Family> families = {
      {"random bit patterns", 1'000'000'000, [](std::uint64_t k) { return std::bit_cast<double>(Mixed(k)); }},
      // 2^-1064 to 2^1023, each with 512 neighbours to either side.
      {"near powers of two", std::uint64_t{2088} * 1025,
       [](std::uint64_t k) {
         return Step(std::ldexp(1.0, static_cast<int>(k / 1025) - 1064),
                     static_cast<std::int64_t>(k % 1025) - 512);
       }},
      // d * 10^p for d up to 9999 and every p, each with 2 neighbours to
      // either side: bounds and candidates that are short decimals.
      {"near short decimals", std::uint64_t{632} * 9999 * 5,
       [](std::uint64_t k) {
         const std::uint64_t d = k / 5 % 9999 + 1;
         const std::string text =
             std::to_string(d) + "e" + std::to_string(static_cast<int>(k / 5 / 9999) - 323);
         return Step(std::strtod(text.c_str(), nullptr), static_cast<std::int64_t>(k % 5) - 2);
       }},
      {"lowest subnormals", 50'000'000, [](std::uint64_t k) { return std::bit_cast<double>(k); }},
      {"highest subnormals", 10'000'000,
       [](std::uint64_t k) { return std::bit_cast<double>((std::uint64_t{1} << 52) - 1 - k); }},
      {"random subnormals", 20'000'000,
       [](std::uint64_t k) { return std::bit_cast<double>(Mixed(k) >> 12); }},
      {"small integers", 50'000'000, [](std::uint64_t k) { return static_cast<double>(k); }},
      {"integers near 2^53", 20'000'000,
       [](std::uint64_t k) {
         return 0x1p53 + static_cast<double>(static_cast<std::int64_t>(k) - 10'000'000);
       }},
      {"random integers", 20'000'000,
       [](std::uint64_t k) { return static_cast<double>(Mixed(k) >> (k % 64)); }},
      // A random integer part from 2^20 to 2^52 and an odd multiple of
      // 2^-1 to 2^-12, whose exact decimal ends in 5: about one in twelve
      // lies halfway between two shortest candidates, as 2^50 + 0.25 does.
      {"halfway cases", 200'000'000,
       [](std::uint64_t k) {
         const int binade = 20 + static_cast<int>(k % 32);
         const int fractionBits =
             1 + static_cast<int>(k / 32 % static_cast<std::uint64_t>(std::min(12, 52 - binade)));
         const int bits = binade + fractionBits;
         const std::uint64_t mantissa =
             (Mixed(k) & ((std::uint64_t{1} << bits) - 1)) | (std::uint64_t{1} << bits) | 1;
         return std::ldexp(static_cast<double>(mantissa), -fractionBits);
       }},
  };
  std::uint64_t total = 0;
  for (const Family& family : families) {
    const std::uint64_t mismatches =
        CountMismatches(family.count, [&](std::uint64_t k) { return Agrees(family.value(k)); });
    std::printf("%-20s %11llu doubles, %llu mismatches\n", family.name,
                static_cast<unsigned long long>(family.count), static_cast<unsigned long long>(mismatches));
    EXPECT_EQ(mismatches, 0U) << family.name;
    total += family.count;
  }
  std::printf("%llu doubles in all\n", static_cast<unsigned long long>(total));
}

}  // namespace
}  // namespace wirepeek::testing

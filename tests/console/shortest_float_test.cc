#include "console/shortest_float.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace wirepeek::TextForms {
namespace {

// The digits and exponent of the standard library's shortest scientific form.
struct Digits {
  std::string digits;
  int exponent;
  bool operator==(const Digits&) const = default;
};

Digits Library(float value) {
  char text[64];
  char* end = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::scientific).ptr;
  *end = '\0';
  const char* e = std::strchr(text, 'e');
  const char* first = text;
  std::string digits(1, text[0]);
  if (e - first > 1) digits.append(first + 2, e);
  return {digits, std::atoi(e + 1)};
}

// Agrees with the library wherever it gives an answer, and gives one for
// all but a handful of values.
void ExpectAgreement(const std::vector<float>& values, std::size_t allowedFallbacks) {
  std::size_t fallbacks = 0;
  for (const float value : values) {
    SCOPED_TRACE(std::to_string(std::bit_cast<std::uint32_t>(value)));
    char digits[16];
    int exponent = 0;
    const int n = ShortestDigits(value, digits, exponent);
    if (n == 0) {
      ++fallbacks;
      continue;
    }
    EXPECT_EQ((Digits{std::string(digits, static_cast<std::size_t>(n)), exponent}), Library(value));
  }
  EXPECT_LE(fallbacks, allowedFallbacks);
}

// Ties between two shortest candidates (2098362.25 lies halfway between two
// 8-digit decimals), bounds that are themselves short decimals (the floats
// from 2^24 on are even integers, bounds odd ones), powers of two with their
// narrower gap below, the subnormals and both ends of the range.
TEST(ShortestFloatDigits, HardCases) {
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
      0.00001F,
      9.999999e-5F,
      7.0F,
      1e-45F,
      std::numeric_limits<float>::denorm_min(),
      std::numeric_limits<float>::min(),
      std::numeric_limits<float>::max(),
  };
  for (int power = -149; power <= 127; ++power) values.push_back(std::ldexp(1.0F, power));
  for (std::uint32_t bits = 1; bits < 4096; ++bits) values.push_back(std::bit_cast<float>(bits));
  ExpectAgreement(values, 0);
}

// A spread of every positive finite bit pattern.
TEST(ShortestFloatDigits, SampleOfAllFloats) {
  std::vector<float> values;
  for (std::uint32_t bits = 1; bits < 0x7f800000; bits += 4099) values.push_back(std::bit_cast<float>(bits));
  ExpectAgreement(values, values.size() / 10000);
}

// All 2,139,095,039 positive finite floats: a few minutes on many cores, so
// run on request with --gtest_also_run_disabled_tests.
TEST(ShortestFloatDigits, DISABLED_EveryFloat) {
  const unsigned threads = std::max(1U, std::thread::hardware_concurrency());
  std::vector<std::size_t> mismatches(threads);
  std::vector<std::size_t> fallbacks(threads);
  std::vector<std::thread> workers;
  for (unsigned worker = 0; worker < threads; ++worker) {
    workers.emplace_back([&, worker] {
      for (std::uint32_t bits = 1 + worker; bits < 0x7f800000; bits += threads) {
        const auto value = std::bit_cast<float>(bits);
        char digits[16];
        int exponent = 0;
        const int n = ShortestDigits(value, digits, exponent);
        if (n == 0) {
          ++fallbacks[worker];
        } else if (Digits{std::string(digits, static_cast<std::size_t>(n)), exponent} != Library(value)) {
          ++mismatches[worker];
        }
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  std::size_t fallbackTotal = 0;
  for (const std::size_t count : fallbacks) fallbackTotal += count;
  for (const std::size_t count : mismatches) EXPECT_EQ(count, 0U);
  EXPECT_LT(fallbackTotal, 100000U);
  std::printf("%zu floats left to the library\n", fallbackTotal);
}

}  // namespace
}  // namespace wirepeek::TextForms

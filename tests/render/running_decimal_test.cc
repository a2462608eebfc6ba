#include "render/running_decimal.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace wirepeek {
namespace {

// The eight characters of a digit word, in the order they are written.
std::string Text(std::uint64_t digits) {
  std::string text(8, ' ');
  std::memcpy(text.data(), &digits, 8);
  return text;
}

// The number as eight digits with its leading zeros, by the library.
std::string Expected(std::uint32_t value) {
  std::string text(8, '0');
  char digits[8];
  const char* end = std::to_chars(digits, digits + 8, value).ptr;
  const auto length = static_cast<std::size_t>(end - digits);
  text.replace(8 - length, length, digits, length);
  return text;
}

// Every step of a run of values, small or large, forward or back, and the
// carries through runs of nines, give the digits of the value itself.
TEST(RunningDecimalTest, GivesTheDigitsOfEveryValueInARun) {
  const std::vector<std::uint32_t> values = {
      0,     0,      1,      9,      10,         99,         100,     189,        1'099,
      1'100, 9'999,  10'000, 10'001, 9'998,      99'999,     100'000, 99'999'901, 99'999'999,
      5,     12'345, 12'444, 12'443, 98'765'432, 98'765'531, 0,       99,         199};
  RunningDecimal counter;
  for (const std::uint32_t value : values) {
    EXPECT_EQ(Text(counter.Digits(value)), Expected(value)) << value;
  }
}

// A long run of small steps, as the offsets of a dump's lines take.
TEST(RunningDecimalTest, FollowsAThousandSmallSteps) {
  RunningDecimal counter;
  std::uint32_t value = 99'000'000;
  for (std::uint32_t step = 0; step < 1000; ++step) {
    value += step % 100;
    ASSERT_EQ(Text(counter.Digits(value)), Expected(value)) << value;
  }
}

}  // namespace
}  // namespace wirepeek

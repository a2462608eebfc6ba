#include "text/decimal_digits.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace wirepeek::testing {
namespace {

// Counts up in decimal text, one digit at a time.
class Odometer {
 public:
  Odometer(int width, std::uint32_t start) : digits_(static_cast<std::size_t>(width), '0') {
    std::snprintf(digits_.data(), digits_.size() + 1, "%0*u", width, start);
  }
  const char* Digits() const { return digits_.data(); }
  void Step() {
    for (std::size_t place = digits_.size(); place-- > 0;) {
      if (digits_[place] != '9') {
        ++digits_[place];
        return;
      }
      digits_[place] = '0';
    }
  }

 private:
  std::string digits_;
};

// The multipliers' error grows with the value, so the largest values are the
// hardest: all of the eight-digit ones, and the nine-digit ones from the top
// 10^7 and then at every 1009th step.
TEST(DecimalDigits, EveryEightDigitValue) {
  Odometer expected(8, 0);
  char text[8];
  for (std::uint32_t value = 0; value < 100'000'000; ++value, expected.Step()) {
    TextForms::EightDigits(text, value);
    ASSERT_EQ(std::memcmp(text, expected.Digits(), 8), 0) << value;
  }
}

TEST(DecimalDigits, NineDigitValues) {
  constexpr std::uint32_t kTop = 990'000'000;
  Odometer expected(9, kTop);
  char text[9];
  for (std::uint32_t value = kTop; value < 1'000'000'000; ++value, expected.Step()) {
    TextForms::NineDigits(text, value);
    ASSERT_EQ(std::memcmp(text, expected.Digits(), 9), 0) << value;
  }
  for (std::uint32_t value = 0; value < kTop; value += 1009) {
    TextForms::NineDigits(text, value);
    const Odometer sampled(9, value);
    ASSERT_EQ(std::memcmp(text, sampled.Digits(), 9), 0) << value;
  }
}

}  // namespace
}  // namespace wirepeek::testing

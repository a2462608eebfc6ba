#pragma once

#include <array>
#include <cstdint>

#include "text/integer_text.h"

namespace wirepeek {

// The eight decimal digits of a number that mostly grows by small steps, as
// a dump's offsets and element indices do: a step below 100 is one decimal
// add on a word of digits, not a conversion of the whole number.
class RunningDecimal {
 public:
  // The digits of `value`, below 10^8, as IntegerText::EightDigitWord gives
  // them.
  [[gnu::always_inline]] std::uint64_t Digits(std::uint32_t value) {
    // A step back wraps to a large one and converts anew.
    const std::uint32_t step = value - value_;
    value_ = value;
    if (step < kSteps.size()) {
      // Each digit is held biased by 0xf6, so that one that passes 9 carries
      // into the next byte up; the least significant digit is the lowest
      // byte. A digit that carried lost its bias and gets it back.
      const std::uint64_t sum = biased_ + kSteps[step];
      biased_ = sum + ((~sum >> 7) & kOnes) * 0xf6;
    } else {
      biased_ = __builtin_bswap64(IntegerText::EightDigitWord(value)) + kOnes * (0xf6 - '0');
    }
    return __builtin_bswap64(biased_ - kOnes * (0xf6 - '0'));
  }

 private:
  static constexpr std::uint64_t kOnes = 0x01010101'01010101;
  // The steps below 100 as two digits, the units in the lowest byte.
  static constexpr std::array<std::uint16_t, 100> kSteps = [] {
    std::array<std::uint16_t, 100> steps{};
    for (std::size_t step = 0; step < steps.size(); ++step) {
      steps[step] = static_cast<std::uint16_t>(step % 10 | (step / 10) << 8);
    }
    return steps;
  }();

  std::uint32_t value_ = 0;
  std::uint64_t biased_ = kOnes * 0xf6;  // zero
};

}  // namespace wirepeek

#pragma once

#include <cstdint>

namespace wirepeek::TextForms {

// A proleptic Gregorian date.
struct CivilDate {
  std::uint32_t year;
  std::uint32_t month;
  std::uint32_t day;
};

inline constexpr std::uint32_t kDaysFrom0001To9999 = 3'652'059;

// REQUIRES: `days` since 0001-01-01 below kDaysFrom0001To9999, a day of
// years 1 to 9999.
// Neri and Schneider's Euclidean affine functions: counted from 0000-03-01,
// so that the leap day ends its year, each step is one multiplication whose
// high and low halves are quotient and remainder, and the only division is
// by a constant, which compiles to a multiplication too.
constexpr CivilDate CivilFromDays(std::uint32_t days) {
  const std::uint32_t fromMarch = days + 306;
  // Centuries of 36524.25 days.
  const std::uint32_t quarters = 4 * fromMarch + 3;
  const std::uint32_t century = quarters / 146'097;
  const std::uint32_t ofCentury = quarters - century * 146'097;
  // Years of 365.25 days in the century: 2939745 / 2^32 is 4 / 1461.
  const std::uint64_t years = std::uint64_t{2'939'745} * (ofCentury | 3);
  const auto yearOfCentury = static_cast<std::uint32_t>(years >> 32);
  const std::uint32_t dayOfYear = static_cast<std::uint32_t>(years) / 11'758'980;
  // Months of 30.6 days from March: 2141 / 2^16 is 5 / 153.
  const std::uint32_t months = 2141 * dayOfYear + 197'913;
  const std::uint32_t month = months >> 16;
  const std::uint32_t day = (months & 0xffff) / 2141 + 1;
  // January and February belong to the next year.
  const bool nextYear = dayOfYear >= 306;
  return {100 * century + yearOfCentury + (nextYear ? 1U : 0U), nextYear ? month - 12 : month, day};
}

}  // namespace wirepeek::TextForms

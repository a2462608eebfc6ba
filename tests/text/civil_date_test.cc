/*
 * Walks the day numbers in order and compares each converted date with a calendar stepped one day
 * at a time, which shares no arithmetic with the conversion. Day 0 is 1 January of year 1.
 */
#include "text/civil_date.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace wirepeek::testing {
namespace {

bool IsLeap(std::uint32_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

std::uint32_t DaysInMonth(std::uint32_t year, std::uint32_t month) {
  constexpr std::uint32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Every day of years 1 to 9999 against a calendar that counts them one by one.
TEST(CivilDate, EveryDayOfYearsOneTo9999) {
  TextForms::CivilDate expected{1, 1, 1};
  for (std::uint32_t days = 0; days < TextForms::kDaysFrom0001To9999; ++days) {
    const TextForms::CivilDate date = TextForms::CivilFromDays(days);
    ASSERT_TRUE(date.year == expected.year && date.month == expected.month && date.day == expected.day)
        << days << ": " << date.year << '-' << date.month << '-' << date.day << " for " << expected.year
        << '-' << expected.month << '-' << expected.day;
    // The calendar moves on after the comparison, so on each pass it stands at the date of `days`.
    if (++expected.day > DaysInMonth(expected.year, expected.month)) {
      expected.day = 1;
      if (++expected.month > 12) {
        expected.month = 1;
        ++expected.year;
      }
    }
  }
  // The last step leaves 31 December 9999, so a day count that stopped short would still show
  // 9999.
  EXPECT_EQ(expected.year, 10000U);
}

}  // namespace
}  // namespace wirepeek::testing

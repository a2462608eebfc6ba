#include <cstdint>
#include <cstring>

#include "console/civil_date.h"
#include "console/decimal_digits.h"
#include "console/text_forms.h"

namespace wirepeek::TextForms {

namespace {

// An instant of years 1 to 9999 as its date and the milliseconds into its day.
struct UtcTime {
  CivilDate date;
  std::uint32_t millisecondOfDay;
};

// Counted from 0001-01-01 every instant is positive, so that the day and the
// time of day are an unsigned quotient and remainder.
[[gnu::always_inline]] inline UtcTime SplitUtc(UtcInstant instant) {
  constexpr std::uint64_t kMillisecondsPerDay = 86'400'000;
  const auto sinceYearOne = static_cast<std::uint64_t>(instant.UnixMilliseconds() - UtcInstant::kFirst);
  const std::uint64_t days = sinceYearOne / kMillisecondsPerDay;
  return {CivilFromDays(static_cast<std::uint32_t>(days)),
          static_cast<std::uint32_t>(sinceYearOne - days * kMillisecondsPerDay)};
}

// The year is written as two digit pairs: UtcInstant keeps it to four digits.
[[gnu::always_inline]] inline char* FourDigitYear(char* out, std::uint32_t year) {
  out = TwoDigits(out, year / 100);
  return TwoDigits(out, year % 100);
}

// HH:mm:ss of a second of the day.
[[gnu::always_inline]] inline char* TimeOfDay(char* out, std::uint32_t seconds) {
  const std::uint32_t hours = seconds / 3600;
  const std::uint32_t ofHour = seconds - hours * 3600;
  const std::uint32_t minutes = ofHour / 60;
  out = TwoDigits(out, hours);
  *out++ = ':';
  out = TwoDigits(out, minutes);
  *out++ = ':';
  return TwoDigits(out, ofHour - minutes * 60);
}

}  // namespace

char* FormatUtcDateTime(char* out, UtcInstant instant) {
  const UtcTime time = SplitUtc(instant);
  out = TwoDigits(out, time.date.month);
  *out++ = '/';
  out = TwoDigits(out, time.date.day);
  *out++ = '/';
  out = FourDigitYear(out, time.date.year);
  *out++ = ' ';
  out = TimeOfDay(out, time.millisecondOfDay / 1000);
  // With its terminator, which the room holds: one eight-byte copy.
  std::memcpy(out, " +00:00", 8);
  return out + 7;
}

char* FormatIsoUtcDateTime(char* out, UtcInstant instant) {
  const UtcTime time = SplitUtc(instant);
  const std::uint32_t seconds = time.millisecondOfDay / 1000;
  const std::uint32_t milliseconds = time.millisecondOfDay - seconds * 1000;
  out = FourDigitYear(out, time.date.year);
  *out++ = '-';
  out = TwoDigits(out, time.date.month);
  *out++ = '-';
  out = TwoDigits(out, time.date.day);
  *out++ = 'T';
  out = TimeOfDay(out, seconds);
  *out++ = '.';
  out = TwoDigits(out, milliseconds / 10);
  *out++ = static_cast<char>('0' + milliseconds % 10);
  *out++ = 'Z';
  return out;
}

}  // namespace wirepeek::TextForms

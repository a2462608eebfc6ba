#include <cstdint>
#include <cstring>

#include "text/civil_date.h"
#include "text/decimal_digits.h"
#include "text/text_forms.h"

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

// The digits of HH:mm:ss of a second of the day, over a template's.
[[gnu::always_inline]] inline void TimeOfDay(char* out, std::uint32_t seconds) {
  const std::uint32_t hours = seconds / 3600;
  const std::uint32_t ofHour = seconds - hours * 3600;
  const std::uint32_t minutes = ofHour / 60;
  TwoDigits(out, hours);
  TwoDigits(out + 3, minutes);
  TwoDigits(out + 6, ofHour - minutes * 60);
}

}  // namespace

// Each form is written as its punctuation, copied whole in at most 32
// bytes, the caller's room, and then its numbers over their places.
char* FormatUtcDateTime(char* out, UtcInstant instant) {
  static constexpr char kTemplate[32] = "00/00/0000 00:00:00 +00:00";
  const UtcTime time = SplitUtc(instant);
  std::memcpy(out, kTemplate, sizeof kTemplate);
  TwoDigits(out, time.date.month);
  TwoDigits(out + 3, time.date.day);
  FourDigitYear(out + 6, time.date.year);
  TimeOfDay(out + 11, time.millisecondOfDay / 1000);
  return out + 26;
}

char* FormatIsoUtcDateTime(char* out, UtcInstant instant) {
  static constexpr char kTemplate[32] = "0000-00-00T00:00:00.000Z";
  const UtcTime time = SplitUtc(instant);
  const std::uint32_t seconds = time.millisecondOfDay / 1000;
  const std::uint32_t milliseconds = time.millisecondOfDay - seconds * 1000;
  std::memcpy(out, kTemplate, sizeof kTemplate);
  FourDigitYear(out, time.date.year);
  TwoDigits(out + 5, time.date.month);
  TwoDigits(out + 8, time.date.day);
  TimeOfDay(out + 11, seconds);
  TwoDigits(out + 20, milliseconds / 10);
  out[22] = static_cast<char>('0' + milliseconds % 10);
  return out + 24;
}

}  // namespace wirepeek::TextForms

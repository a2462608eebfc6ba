#include "console/text_forms.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "console/digit_pairs.h"
#include "console/shortest_float.h"

namespace wirepeek::TextForms {

namespace {

char* Copy(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// `value` is below 100.
char* TwoDigits(char* out, std::uint64_t value) {
  std::memcpy(out, &kDigitPairs[2 * value], 2);
  return out + 2;
}

// Eight digits of `value` (below 10^8), with leading zeros, in 32-bit arithmetic.
void EightDigits(char* out, std::uint32_t value) {
  const std::uint32_t high = value / 10000;
  const std::uint32_t low = value - high * 10000;
  TwoDigits(out, high / 100);
  TwoDigits(out + 2, high % 100);
  TwoDigits(out + 4, low / 100);
  TwoDigits(out + 6, low % 100);
}

// Decimal digits from the last, two at a time, eight at a time while the
// value needs 64 bits.
char* Unsigned(char* out, std::uint64_t value) {
  char digits[20];
  char* first = digits + sizeof digits;
  while (value >= 100'000'000) {
    const std::uint64_t rest = value / 100'000'000;
    first -= 8;
    EightDigits(first, static_cast<std::uint32_t>(value - rest * 100'000'000));
    value = rest;
  }
  auto small = static_cast<std::uint32_t>(value);
  for (; small >= 100; small /= 100) {
    first -= 2;
    TwoDigits(first, small % 100);
  }
  if (small >= 10) {
    first -= 2;
    TwoDigits(first, small);
  } else {
    *--first = static_cast<char>('0' + small);
  }
  const auto length = static_cast<std::size_t>(digits + sizeof digits - first);
  std::memcpy(out, first, length);
  return out + length;
}

// The shortest digits of a finite `value` above 0, from the standard
// library's conversion, as ShortestDigits gives them.
template <typename Float>
int LibraryDigits(Float value, char* digits, int& exponent) {
  char scientific[kMaxLength];
  const char* end =
      std::to_chars(scientific, scientific + kMaxLength, value, std::chars_format::scientific).ptr;
  // d[.ddd]e+XX: the digits are the first character and those after ".".
  const char* p =
      static_cast<const char*>(std::memchr(scientific, 'e', static_cast<std::size_t>(end - scientific)));
  digits[0] = scientific[0];
  int n = 1;
  if (p - scientific > 1) {
    n = static_cast<int>(p - scientific) - 1;
    std::memcpy(digits + 1, scientific + 2, static_cast<std::size_t>(n - 1));
  }
  // The exponent after "e" always has a sign and at least two digits.
  exponent = 0;
  for (const char* digit = p + 2; digit != end; ++digit) exponent = exponent * 10 + (*digit - '0');
  if (p[1] == '-') exponent = -exponent;
  return n;
}

// Lays out the shortest digits d1..dn of |value| = 0.d1..dn * 10^s.
template <typename Float>
char* FormatFloat(char* out, Float value, int threshold) {
  if (std::isnan(value)) return Copy(out, "NaN");
  if (std::isinf(value)) return Copy(out, value > 0 ? "Infinity" : "-Infinity");
  if (std::signbit(value)) *out++ = '-';
  value = std::fabs(value);
  if (value == 0) {
    *out++ = '0';
    return out;
  }
  char digits[kMaxLength];
  int exponent = 0;
  int n = 0;
  if constexpr (std::is_same_v<Float, float>) n = ShortestDigits(value, digits, exponent);
  if (n == 0) n = LibraryDigits(value, digits, exponent);
  const int s = exponent + 1;

  if (s > std::max(n, threshold) || s < -3) {
    *out++ = digits[0];
    if (n > 1) {
      *out++ = '.';
      out = Copy(out, std::string_view(digits + 1, static_cast<std::size_t>(n - 1)));
    }
    *out++ = 'E';
    *out++ = exponent < 0 ? '-' : '+';
    const int magnitude = std::abs(exponent);
    if (magnitude < 10) *out++ = '0';
    return Unsigned(out, static_cast<std::uint64_t>(magnitude));
  }
  if (s > 0) {
    const int whole = std::min(s, n);
    out = Copy(out, std::string_view(digits, static_cast<std::size_t>(whole)));
    out = std::fill_n(out, s - whole, '0');
    if (n > s) {
      *out++ = '.';
      out = Copy(out, std::string_view(digits + s, static_cast<std::size_t>(n - s)));
    }
    return out;
  }
  *out++ = '0';
  *out++ = '.';
  out = std::fill_n(out, -s, '0');
  return Copy(out, std::string_view(digits, static_cast<std::size_t>(n)));
}

// Days since 1970-01-01 to a proleptic Gregorian date.
struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

CivilDate CivilFromDays(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
  const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  const std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

// An instant of years 1 to 9999 as its date and the milliseconds into its day.
struct UtcTime {
  CivilDate date;
  std::uint32_t millisecondOfDay;
};

UtcTime SplitUtc(std::int64_t unixMilliseconds) {
  constexpr std::int64_t kMillisecondsPerDay = 86'400'000;
  std::int64_t days = unixMilliseconds / kMillisecondsPerDay;
  std::int64_t milliseconds = unixMilliseconds % kMillisecondsPerDay;
  if (milliseconds < 0) {
    milliseconds += kMillisecondsPerDay;
    --days;
  }
  return {CivilFromDays(days), static_cast<std::uint32_t>(milliseconds)};
}

char* FourDigitYear(char* out, std::int64_t year) {
  const auto digits = static_cast<std::uint32_t>(year);
  out = TwoDigits(out, digits / 100);
  return TwoDigits(out, digits % 100);
}

// HH:mm:ss of a second of the day.
char* TimeOfDay(char* out, std::uint32_t seconds) {
  out = TwoDigits(out, seconds / 3600);
  *out++ = ':';
  out = TwoDigits(out, seconds / 60 % 60);
  *out++ = ':';
  return TwoDigits(out, seconds % 60);
}

}  // namespace

char* FormatInt64(char* out, std::int64_t value) {
  // Through unsigned arithmetic, so that the smallest value has a magnitude.
  auto magnitude = static_cast<std::uint64_t>(value);
  if (value < 0) {
    *out++ = '-';
    magnitude = 0 - magnitude;
  }
  return Unsigned(out, magnitude);
}

char* FormatDouble(char* out, double value) { return FormatFloat(out, value, 17); }

char* FormatSingle(char* out, float value) { return FormatFloat(out, value, 9); }

char* FormatDuration(char* out, std::int64_t ticks) {
  constexpr std::uint64_t kTicksPerSecond = 10'000'000;
  // Through unsigned arithmetic, so that the smallest count has a magnitude.
  std::uint64_t magnitude = static_cast<std::uint64_t>(ticks);
  if (ticks < 0) {
    *out++ = '-';
    magnitude = 0 - magnitude;
  }
  const std::uint64_t seconds = magnitude / kTicksPerSecond;
  const std::uint64_t days = seconds / 86400;
  if (days != 0) {
    out = Unsigned(out, days);
    *out++ = '.';
  }
  // The rest fits 32 bits, whose divisions are cheaper.
  const auto fraction = static_cast<std::uint32_t>(magnitude - seconds * kTicksPerSecond);
  const auto ofDay = static_cast<std::uint32_t>(seconds - days * 86400);
  out = TwoDigits(out, ofDay / 3600);
  *out++ = ':';
  out = TwoDigits(out, ofDay / 60 % 60);
  *out++ = ':';
  out = TwoDigits(out, ofDay % 60);
  if (fraction != 0) {
    *out++ = '.';
    out = TwoDigits(out, fraction / 100000);
    out = TwoDigits(out, fraction / 1000 % 100);
    out = TwoDigits(out, fraction / 10 % 100);
    *out++ = static_cast<char>('0' + fraction % 10);
  }
  return out;
}

char* FormatUtcDateTime(char* out, std::int64_t unixMilliseconds) {
  const UtcTime time = SplitUtc(unixMilliseconds);
  const std::uint32_t seconds = time.millisecondOfDay / 1000;
  out = TwoDigits(out, time.date.month);
  *out++ = '/';
  out = TwoDigits(out, time.date.day);
  *out++ = '/';
  out = FourDigitYear(out, time.date.year);
  *out++ = ' ';
  out = TimeOfDay(out, seconds);
  return Copy(out, " +00:00");
}

char* FormatIsoUtcDateTime(char* out, std::int64_t unixMilliseconds) {
  const UtcTime time = SplitUtc(unixMilliseconds);
  const std::uint32_t milliseconds = time.millisecondOfDay % 1000;
  out = FourDigitYear(out, time.date.year);
  *out++ = '-';
  out = TwoDigits(out, time.date.month);
  *out++ = '-';
  out = TwoDigits(out, time.date.day);
  *out++ = 'T';
  out = TimeOfDay(out, time.millisecondOfDay / 1000);
  *out++ = '.';
  out = TwoDigits(out, milliseconds / 10);
  *out++ = static_cast<char>('0' + milliseconds % 10);
  *out++ = 'Z';
  return out;
}

char* FormatHex(char* out, Bytes bytes) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  for (const std::uint8_t byte : bytes) {
    *out++ = kDigits[byte >> 4];
    *out++ = kDigits[byte & 0x0f];
  }
  return out;
}

char* FormatBase64(char* out, Bytes bytes) {
  constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t i = 0;
  for (; bytes.size() - i >= 3; i += 3) {
    const std::uint32_t group =
        std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
    *out++ = kAlphabet[group >> 18];
    *out++ = kAlphabet[group >> 12 & 0x3f];
    *out++ = kAlphabet[group >> 6 & 0x3f];
    *out++ = kAlphabet[group & 0x3f];
  }
  if (i == bytes.size()) return out;
  const bool two = bytes.size() - i == 2;
  const std::uint32_t group = std::uint32_t{bytes[i]} << 16 | (two ? std::uint32_t{bytes[i + 1]} << 8 : 0);
  *out++ = kAlphabet[group >> 18];
  *out++ = kAlphabet[group >> 12 & 0x3f];
  *out++ = two ? kAlphabet[group >> 6 & 0x3f] : '=';
  *out++ = '=';
  return out;
}

}  // namespace wirepeek::TextForms

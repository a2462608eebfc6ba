#include "console/text_forms.h"

#include <dragonbox/dragonbox.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>

#include "console/digit_pairs.h"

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

// All eight digits of `value`, below 10^8, leading zeros too.
void EightDigits(char* out, std::uint32_t value) {
  const std::uint32_t high = value / 10'000;
  const std::uint32_t low = value % 10'000;
  TwoDigits(out, high / 100);
  TwoDigits(out + 2, high % 100);
  TwoDigits(out + 4, low / 100);
  TwoDigits(out + 6, low % 100);
}

// The decimal digits of any `value`, two at a time from the last; `limit`
// is the end of the caller's buffer.
char* Unsigned(char* out, [[maybe_unused]] const char* limit, std::uint64_t value) {
  // Most topic ids and counts have one to three digits.
  if (value < 1000) {
    const auto small = static_cast<std::uint32_t>(value);
    if (small < 10) {
      *out = static_cast<char>('0' + small);
      return out + 1;
    }
    if (small < 100) return TwoDigits(out, small);
    *out = static_cast<char>('0' + small / 100);
    return TwoDigits(out + 1, small % 100);
  }
  static constexpr std::array<std::uint64_t, 20> kPowers = [] {
    std::array<std::uint64_t, 20> powers{};
    powers[0] = 1;
    for (std::size_t k = 1; k < powers.size(); ++k) powers[k] = powers[k - 1] * 10;
    return powers;
  }();
  // bit_width * log10(2) is the length or one less.
  const std::size_t guess = static_cast<std::size_t>(std::bit_width(value)) * 1233 >> 12;
  const std::size_t length = std::max<std::size_t>(1, guess + (value >= kPowers[guess] ? 1 : 0));
  assert(length <= static_cast<std::size_t>(limit - out));
  char* const end = out + length;
  char* p = end;
  // Eight digits at a time while the value needs 64 bits, those in 32-bit
  // arithmetic, whose divisions are cheaper.
  for (; value >= 100'000'000; value /= 100'000'000) {
    const auto eight = static_cast<std::uint32_t>(value % 100'000'000);
    p -= 8;
    EightDigits(p, eight);
  }
  auto small = static_cast<std::uint32_t>(value);
  if (small >= 10'000'000) {
    EightDigits(p - 8, small);
    return end;
  }
  for (; small >= 100; small /= 100) {
    p -= 2;
    TwoDigits(p, small % 100);
  }
  if (small >= 10) {
    TwoDigits(p - 2, small);
  } else {
    p[-1] = static_cast<char>('0' + small);
  }
  return end;
}

// The decimal digits of `value`, from 1 to 10^17 - 1, the most a
// significand has: from the last, eight at a time in 32 bits, whose
// divisions are cheaper, and those two at a time.
char* SignificandDigits(char* out, std::uint64_t value) {
  static constexpr std::array<std::uint64_t, 18> kPowers = [] {
    std::array<std::uint64_t, 18> powers{};
    powers[0] = 1;
    for (std::size_t k = 1; k < powers.size(); ++k) powers[k] = powers[k - 1] * 10;
    return powers;
  }();
  // bit_width * log10(2) is the length or one less.
  const std::size_t guess = static_cast<std::size_t>(std::bit_width(value)) * 1233 >> 12;
  char* const end = out + guess + (value >= kPowers[guess] ? 1 : 0);
  char* p = end;
  while (value >= 100'000'000) {
    auto eight = static_cast<std::uint32_t>(value % 100'000'000);
    value /= 100'000'000;
    for (int pair = 0; pair < 4; ++pair, eight /= 100) {
      p -= 2;
      TwoDigits(p, eight % 100);
    }
  }
  auto rest = static_cast<std::uint32_t>(value);
  for (; rest >= 100; rest /= 100) {
    p -= 2;
    TwoDigits(p, rest % 100);
  }
  if (rest >= 10) {
    TwoDigits(p - 2, rest);
  } else {
    p[-1] = static_cast<char>('0' + rest);
  }
  return end;
}

// Lays out the shortest digits d1..dn that read back as |value|, of those
// the nearest to it, a tie going to the even digit: |value| = 0.d1..dn * 10^s.
// The digits are written one place to the right of where they will stand,
// so that no layout moves more than the digits before a point.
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
  namespace policy = jkj::dragonbox::policy;
  const auto decimal =
      jkj::dragonbox::to_decimal(value, policy::sign::ignore, policy::trailing_zero::remove,
                                 policy::decimal_to_binary_rounding::nearest_to_even,
                                 policy::binary_to_decimal_rounding::to_even, policy::cache::full);
  char* const digits = out + 1;
  char* const end = SignificandDigits(digits, decimal.significand);
  const auto n = static_cast<int>(end - digits);
  const int exponent = decimal.exponent + n - 1;  // |value| = d1.d2..dn * 10^exponent
  const int s = exponent + 1;

  if (s > std::max(n, threshold) || s < -3) {
    out[0] = digits[0];
    if (n > 1) {
      out[1] = '.';
      out = end;
    } else {
      out = digits;
    }
    *out++ = 'E';
    *out++ = exponent < 0 ? '-' : '+';
    const int magnitude = std::abs(exponent);
    if (magnitude >= 100) *out++ = static_cast<char>('0' + magnitude / 100);
    return TwoDigits(out, static_cast<std::uint64_t>(magnitude % 100));
  }
  if (s >= n) {
    std::memmove(out, digits, static_cast<std::size_t>(n));
    return std::fill_n(out + n, s - n, '0');
  }
  if (s > 0) {
    std::memmove(out, digits, static_cast<std::size_t>(s));
    out[s] = '.';
    return end;
  }
  char* const moved = digits + 1 - s;
  std::memmove(moved, digits, static_cast<std::size_t>(n));
  out[0] = '0';
  out[1] = '.';
  std::fill_n(out + 2, -s, '0');
  return moved + n;
}

// Days since 1970-01-01 to a proleptic Gregorian date.
struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// REQUIRES: a day of years 1 to 9999. Counted from 0000-03-01 it is then
// positive and small, and the whole split runs in 32-bit arithmetic.
CivilDate CivilFromDays(std::int64_t days) {
  assert(days >= -719'162 && days <= 2'932'896);
  const auto shifted = static_cast<std::uint32_t>(days + 719'468);
  const std::uint32_t era = shifted / 146'097;
  const std::uint32_t dayOfEra = shifted - era * 146'097;
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
  const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  const std::uint32_t year = yearOfEra + era * 400 + (month <= 2 ? 1U : 0U);
  return {year, month, day};
}

// An instant of years 1 to 9999 as its date and the milliseconds into its day.
struct UtcTime {
  CivilDate date;
  std::uint32_t millisecondOfDay;
};

// The year is written as two digit pairs: UtcInstant keeps it to four digits.
UtcTime SplitUtc(UtcInstant instant) {
  const std::int64_t unixMilliseconds = instant.UnixMilliseconds();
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
  char* const limit = out + kMaxLength;
  // Through unsigned arithmetic, so that the smallest value has a magnitude.
  auto magnitude = static_cast<std::uint64_t>(value);
  if (value < 0) {
    *out++ = '-';
    magnitude = 0 - magnitude;
  }
  return Unsigned(out, limit, magnitude);
}

char* FormatDouble(char* out, double value) { return FormatFloat(out, value, 17); }

char* FormatSingle(char* out, float value) { return FormatFloat(out, value, 9); }

char* FormatDuration(char* out, std::int64_t ticks) {
  constexpr std::uint64_t kTicksPerSecond = 10'000'000;
  char* const limit = out + kMaxLength;
  // Through unsigned arithmetic, so that the smallest count has a magnitude.
  std::uint64_t magnitude = static_cast<std::uint64_t>(ticks);
  if (ticks < 0) {
    *out++ = '-';
    magnitude = 0 - magnitude;
  }
  const std::uint64_t seconds = magnitude / kTicksPerSecond;
  // The rest fits 32 bits, whose divisions are cheaper: 2^64 ticks are
  // about 21 million days.
  const auto fraction = static_cast<std::uint32_t>(magnitude - seconds * kTicksPerSecond);
  std::uint32_t ofDay;
  if (seconds < 86400) {
    ofDay = static_cast<std::uint32_t>(seconds);
  } else {
    const std::uint64_t days = seconds / 86400;
    ofDay = static_cast<std::uint32_t>(seconds - days * 86400);
    if (days < 10) {
      *out++ = static_cast<char>('0' + days);
    } else {
      out = Unsigned(out, limit, days);
    }
    *out++ = '.';
  }
  out = TwoDigits(out, ofDay / 3600);
  *out++ = ':';
  out = TwoDigits(out, ofDay / 60 % 60);
  *out++ = ':';
  out = TwoDigits(out, ofDay % 60);
  if (fraction != 0) {
    // Seven digits: all eight of the fraction, whose first is 0, with the
    // point written over it.
    EightDigits(out, fraction);
    *out = '.';
    out += 8;
  }
  return out;
}

char* FormatUtcDateTime(char* out, UtcInstant instant) {
  const UtcTime time = SplitUtc(instant);
  out = TwoDigits(out, time.date.month);
  *out++ = '/';
  out = TwoDigits(out, time.date.day);
  *out++ = '/';
  out = FourDigitYear(out, time.date.year);
  *out++ = ' ';
  out = TimeOfDay(out, time.millisecondOfDay / 1000);
  return Copy(out, " +00:00");
}

char* FormatIsoUtcDateTime(char* out, UtcInstant instant) {
  const UtcTime time = SplitUtc(instant);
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

#include "text/text_forms.h"

#include <bit>
#include <cassert>

#include "text/decimal_digits.h"
#include "text/decimal_length.h"
#include "text/integer_text.h"

namespace wirepeek::TextForms {

namespace {

// The decimal digits of any `value`, two at a time from the last; `limit`
// is the end of the caller's buffer. Out of line, for the long values: so
// that the short values' callers stay small.
[[gnu::noinline]] char* LongUnsigned(char* out, [[maybe_unused]] const char* limit, std::uint64_t value) {
  const std::size_t length = DecimalLength(value);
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

// The same, with the short values in line.
[[gnu::always_inline]] inline char* Unsigned(char* out, const char* limit, std::uint64_t value) {
  // Most topic ids and counts have one to three digits.
  if (value >= 1000) return LongUnsigned(out, limit, value);
  const auto small = static_cast<std::uint32_t>(value);
  if (small < 10) {
    *out = static_cast<char>('0' + small);
    return out + 1;
  }
  if (small < 100) return TwoDigits(out, small);
  *out = static_cast<char>('0' + small / 100);
  return TwoDigits(out + 1, small % 100);
}

// hh:mm:ss[.fffffff] of a second of the day and the ticks of its fraction.
[[gnu::always_inline]] inline char* ClockTime(char* out, std::uint32_t ofDay, std::uint32_t fraction) {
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

// d.hh:mm:ss[.fffffff] of `seconds` from a day on: out of line, so that a
// count below a day makes no call and saves no registers.
[[gnu::noinline]] char* DaysAndClockTime(char* out, const char* limit, std::uint64_t seconds,
                                         std::uint32_t fraction) {
  const std::uint64_t days = seconds / 86400;
  if (days < 10) {
    *out++ = static_cast<char>('0' + days);
  } else {
    out = LongUnsigned(out, limit, days);
  }
  *out++ = '.';
  return ClockTime(out, static_cast<std::uint32_t>(seconds - days * 86400), fraction);
}

}  // namespace

char* FormatInt64(char* out, std::int64_t value) {
  // Up to three digits in line below; longer values several digits a step.
  if constexpr (std::endian::native == std::endian::little) {
    if (value >= 1000 || value <= -1000) return IntegerText::Write(out, value);
  }
  char* const limit = out + kMaxLength;
  // Through unsigned arithmetic, so that the smallest value has a magnitude.
  auto magnitude = static_cast<std::uint64_t>(value);
  if (value < 0) {
    *out++ = '-';
    magnitude = 0 - magnitude;
  }
  return Unsigned(out, limit, magnitude);
}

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
  if (seconds >= 86400) return DaysAndClockTime(out, limit, seconds, fraction);
  return ClockTime(out, static_cast<std::uint32_t>(seconds), fraction);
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

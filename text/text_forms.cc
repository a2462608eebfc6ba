#include "text/text_forms.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstring>

#include "text/base64_blocks.h"
#include "text/decimal_digits.h"
#include "text/decimal_length.h"
#include "text/integer_text.h"

namespace wirepeek::TextForms {

namespace {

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
[[gnu::noinline]] char* DaysAndClockTime(char* out, [[maybe_unused]] const char* limit, std::uint64_t seconds,
                                         std::uint32_t fraction) {
  const std::uint64_t days = seconds / 86400;  // below 2^64 / 10^7 / 86400, so an int64
  assert(limit - out >= static_cast<std::ptrdiff_t>(IntegerText::kRoom));
  out = IntegerText::Write(out, static_cast<std::int64_t>(days));
  *out++ = '.';
  return ClockTime(out, static_cast<std::uint32_t>(seconds - days * 86400), fraction);
}

}  // namespace

char* FormatInt64(char* out, std::int64_t value) { return IntegerText::Write(out, value); }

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

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// The two Base64 digits of each 12 bits, so that three bytes take two
// lookups and two stores.
constexpr auto kBase64Pairs = [] {
  std::array<std::array<char, 2>, 4096> pairs{};
  for (std::size_t bits = 0; bits < pairs.size(); ++bits)
    pairs[bits] = {kBase64Alphabet[bits >> 6], kBase64Alphabet[bits & 0x3f]};
  return pairs;
}();

}  // namespace

char* FormatBase64(char* out, Bytes bytes) {
  const std::size_t blocks = Base64Blocks::Format(out, bytes);
  return FormatBase64ByGroups(out + blocks / 3 * 4, bytes.subspan(blocks));
}

char* FormatBase64ByGroups(char* out, Bytes bytes) {
  std::size_t i = 0;
  for (; bytes.size() - i >= 3; i += 3) {
    const std::uint32_t group =
        std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
    std::memcpy(out, kBase64Pairs[group >> 12].data(), 2);
    std::memcpy(out + 2, kBase64Pairs[group & 0xfff].data(), 2);
    out += 4;
  }
  if (i == bytes.size()) return out;
  const bool two = bytes.size() - i == 2;
  const std::uint32_t group = std::uint32_t{bytes[i]} << 16 | (two ? std::uint32_t{bytes[i + 1]} << 8 : 0);
  *out++ = kBase64Alphabet[group >> 18];
  *out++ = kBase64Alphabet[group >> 12 & 0x3f];
  *out++ = two ? kBase64Alphabet[group >> 6 & 0x3f] : '=';
  *out++ = '=';
  return out;
}

}  // namespace wirepeek::TextForms

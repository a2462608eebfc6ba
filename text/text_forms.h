#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/bytes.h"

// The culture-neutral text of every value the program prints. Each Format
// function writes into `out`, which has room for kMaxLength characters, and
// returns the end of its text; it may write anywhere in that room, past the
// end too, so that its copies can be of a fixed size.
namespace wirepeek::TextForms {

inline constexpr std::size_t kMaxLength = 32;

char* FormatInt64(char* out, std::int64_t value);
// Shortest round-trip digits; plain notation up to 17 (float64) or 9
// (float32) integer digits and down to 0.0001, else d.dddE+XX.
char* FormatDouble(char* out, double value);
char* FormatSingle(char* out, float value);
// The same as a number token of JSON, which reads back as a float: an
// integer's digits get ".0" after them. Finite values only.
char* FormatDoubleToken(char* out, double value);
char* FormatSingleToken(char* out, float value);
// [-][d.]hh:mm:ss[.fffffff] for a signed count of 100-nanosecond ticks.
char* FormatDuration(char* out, std::int64_t ticks);
// An instant the date forms can show: milliseconds since 1970-01-01 UTC in
// years 1 to 9999, whose years have four digits. Only From makes one, so no
// date form can be handed a year it cannot write.
class UtcInstant {
 public:
  static constexpr std::int64_t kFirst = -62'135'596'800'000;  // 0001-01-01
  static constexpr std::int64_t kLast = 253'402'300'799'999;   // 9999-12-31 23:59:59.999

  static constexpr std::optional<UtcInstant> From(std::int64_t unixMilliseconds) {
    if (unixMilliseconds < kFirst || unixMilliseconds > kLast) return std::nullopt;
    return UtcInstant(unixMilliseconds);
  }
  constexpr std::int64_t UnixMilliseconds() const { return unixMilliseconds_; }

 private:
  constexpr explicit UtcInstant(std::int64_t unixMilliseconds) : unixMilliseconds_(unixMilliseconds) {}
  std::int64_t unixMilliseconds_;
};

// MM/dd/yyyy HH:mm:ss +00:00; the milliseconds themselves are dropped.
char* FormatUtcDateTime(char* out, UtcInstant instant);
// yyyy-MM-ddTHH:mm:ss.fffZ (ISO 8601) for the same instants, milliseconds kept.
char* FormatIsoUtcDateTime(char* out, UtcInstant instant);
// Two uppercase hex digits per byte; `out` has room for 2 * bytes.size().
char* FormatHex(char* out, Bytes bytes);
// Base64 (RFC 4648, with "=" padding); `out` has room for 4 * ceil(bytes.size() / 3).
char* FormatBase64(char* out, Bytes bytes);
// The same, three bytes a step without the vector kernel of Base64Blocks:
// the rest behind its blocks, and the processors without it.
char* FormatBase64ByGroups(char* out, Bytes bytes);

constexpr std::string_view BooleanText(bool value) { return value ? "True" : "False"; }

}  // namespace wirepeek::TextForms

#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/bytes.h"

// The culture-neutral text of every value the program prints. Each Format
// function writes into `out`, which has room for kMaxLength characters, and
// returns the end of what it wrote.
namespace wirepeek::TextForms {

inline constexpr std::size_t kMaxLength = 32;

char* FormatInt64(char* out, std::int64_t value);
// Shortest round-trip digits; plain notation up to 17 (float64) or 9
// (float32) integer digits and down to 0.0001, else d.dddE+XX.
char* FormatDouble(char* out, double value);
char* FormatSingle(char* out, float value);
// [-][d.]hh:mm:ss[.fffffff] for a signed count of 100-nanosecond ticks.
char* FormatDuration(char* out, std::int64_t ticks);
// MM/dd/yyyy HH:mm:ss +00:00 for milliseconds since 1970-01-01 UTC, which
// must lie in years 1 to 9999; the milliseconds themselves are dropped.
char* FormatUtcDateTime(char* out, std::int64_t unixMilliseconds);
// yyyy-MM-ddTHH:mm:ss.fffZ (ISO 8601) for the same instants, milliseconds kept.
char* FormatIsoUtcDateTime(char* out, std::int64_t unixMilliseconds);
// Two uppercase hex digits per byte; `out` has room for 2 * bytes.size().
char* FormatHex(char* out, Bytes bytes);
// Base64 (RFC 4648, with "=" padding); `out` has room for 4 * ceil(bytes.size() / 3).
char* FormatBase64(char* out, Bytes bytes);

constexpr std::string_view BooleanText(bool value) { return value ? "True" : "False"; }

}  // namespace wirepeek::TextForms

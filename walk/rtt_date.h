#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/exception.h"
#include "text/text_forms.h"

// An RTT message's value is a time in microseconds since 1970-01-01 UTC. These
// turn it into whole milliseconds, each value type with its own arithmetic; a
// NaN, an infinity or a quotient beyond 64 bits gives INT64_MIN, which the
// range check then refuses.
namespace wirepeek::RttDate {

// The date range failure's text, which ends in ")" and so is shown whole.
std::string OutOfRangeText();

// The date range failure.
class ArgumentOutOfRangeException : public Exception {
 public:
  ArgumentOutOfRangeException();
};

// Division in double precision, truncated toward zero.
std::int64_t MillisecondsFromFloat64(double microseconds);
// Integer division, truncated toward zero.
inline std::int64_t MillisecondsFromInt64(std::int64_t microseconds) { return microseconds / 1000; }
// Division in single precision, so the quotient is rounded to a float first.
std::int64_t MillisecondsFromFloat32(float microseconds);

[[noreturn]] void ThrowOutOfRange();

// The instant, or ArgumentOutOfRangeException outside years 1 to 9999;
// inline, since every RTT message checks.
[[gnu::always_inline]] inline TextForms::UtcInstant CheckRange(std::int64_t milliseconds) {
  const std::optional<TextForms::UtcInstant> instant = TextForms::UtcInstant::From(milliseconds);
  if (!instant) [[unlikely]]
    ThrowOutOfRange();
  return *instant;
}

}  // namespace wirepeek::RttDate

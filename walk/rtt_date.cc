/*
 * Divides floating-point RTT microseconds into whole milliseconds and raises the failure
 * CheckRange needs, kept out of its inlined path.
 */
#include "walk/rtt_date.h"

#include <string>

namespace wirepeek::RttDate {

namespace {

std::int64_t TruncateToInt64(double quotient) {
  constexpr double kTwoTo63 = 9223372036854775808.0;
  // Negated so that NaN, which fails both comparisons, is caught too; 2^63 itself is excluded
  // because casting it would be undefined.
  if (!(quotient >= -kTwoTo63 && quotient < kTwoTo63)) return INT64_MIN;
  return static_cast<std::int64_t>(quotient);
}

}  // namespace

std::string OutOfRangeText() {
  return "Valid values are between " + std::to_string(TextForms::UtcInstant::kFirst) + " and " +
         std::to_string(TextForms::UtcInstant::kLast) + ", inclusive. (Parameter 'milliseconds')";
}

ArgumentOutOfRangeException::ArgumentOutOfRangeException()
    : Exception(FailureKind::DateOutOfRange, OutOfRangeText()) {}

// Truncation moves times before 1970 forward: -1999.0 gives -1.999, then -1.
std::int64_t MillisecondsFromFloat64(double microseconds) { return TruncateToInt64(microseconds / 1000.0); }

std::int64_t MillisecondsFromFloat32(float microseconds) {
  const float quotient = microseconds / 1000.0F;
  return TruncateToInt64(quotient);
}

void ThrowOutOfRange() { throw ArgumentOutOfRangeException(); }

}  // namespace wirepeek::RttDate

// The float, duration and date text forms against independent computations:
// float text parses back to the same bits and is the shortest, nearest digit
// string laid out by the notation rule; durations and dates are rebuilt field
// by field with other arithmetic.

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "text/text_forms.h"

namespace {

using wirepeek::TextForms::kMaxLength;

// Ends the process on the first mismatch, which the fuzzer records as a crash. The text comes from
// a buffer without a terminating NUL, so its length is passed to the format.
void Require(bool condition, const char* what, std::string_view text) {
  if (condition) return;
  std::fprintf(stderr, "%s: \"%.*s\"\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The significant digits and decimal point position s (value = 0.d1..dn * 10^s)
// read back from a formatted text, with the layout rules checked on the way.
struct Shape {
  // Begins and ends with a nonzero digit, and is empty for zero. "1200" gives "12" with s = 4,
  // "12.5" gives "125" with s = 2, and "0.05" gives "5" with s = -1.
  std::string digits;
  int s = 0;
};

// Splits on 'E' into the scientific and the plain layout and aborts when the text uses the wrong
// one. Scientific belongs where s exceeds both the digit count and the threshold, or is below -3.
// With threshold 17, 10^16 (s = 17) must be plain and 10^17 (s = 18) scientific.
Shape ReadShape(std::string_view text, int threshold) {
  const std::string_view all = text;
  if (!text.empty() && text[0] == '-') text.remove_prefix(1);
  Require(!text.empty() && IsDigit(text[0]), "no leading digit", all);
  Shape shape;
  const std::size_t e = text.find('E');
  if (e != std::string_view::npos) {
    const std::string_view mantissa = text.substr(0, e);
    const std::string_view exponent = text.substr(e + 1);
    Require(mantissa[0] != '0', "scientific with a leading zero", all);
    // One digit alone, or a digit, a point and at least one more digit, so "1." fails.
    Require(mantissa.size() == 1 || (mantissa.size() > 2 && mantissa[1] == '.'), "scientific mantissa", all);
    Require(mantissa.back() != '0', "scientific with a trailing zero", all);
    shape.digits = std::string(1, mantissa[0]);
    if (mantissa.size() > 2) shape.digits += mantissa.substr(2);
    Require(exponent.size() >= 3 && (exponent[0] == '+' || exponent[0] == '-'), "exponent sign", all);
    // Two exponent digits may be padded, as in "E-05"; three or more may not, so "E+100" passes
    // and "E+005" fails.
    Require(exponent.size() == 3 || exponent[1] != '0', "exponent digits", all);
    int magnitude = 0;
    // from_chars refuses a plus sign, so parsing starts after the sign and line up with the check
    // that every character was used.
    const auto [end, error] =
        std::from_chars(exponent.data() + 1, exponent.data() + exponent.size(), magnitude);
    Require(error == std::errc() && end == exponent.data() + exponent.size(), "exponent", all);
    // Moving the point before the first digit raises the exponent by one: "1.5E+20" is 0.15 *
    // 10^21.
    shape.s = (exponent[0] == '-' ? -magnitude : magnitude) + 1;
    const int n = static_cast<int>(shape.digits.size());
    Require(shape.s > std::max(n, threshold) || shape.s < -3, "scientific where plain belongs", all);
    return shape;
  }
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  Require(point == std::string_view::npos || (!fraction.empty() && fraction.back() != '0'), "fraction", all);
  if (whole == "0") {
    // A fraction that is present ends in a nonzero digit by the check above, so the search can
    // fail only for a bare "0". "0.0001" has three zeros, hence s = -3, the last plain case.
    const std::size_t zeros = fraction.find_first_not_of('0');
    shape.s = -static_cast<int>(zeros == std::string_view::npos ? 0 : zeros);
    if (!fraction.empty()) shape.digits = fraction.substr(zeros);
    Require(shape.s >= -3, "plain where scientific belongs", all);
    return shape;
  }
  Require(whole[0] != '0', "leading zero", all);
  shape.s = static_cast<int>(whole.size());
  shape.digits = std::string(whole) + std::string(fraction);
  // Only a whole number can end in zeros that merely hold places. They must go before n is
  // counted, or padding would count as significant digits.
  if (fraction.empty()) shape.digits.erase(shape.digits.find_last_not_of('0') + 1);
  const int n = static_cast<int>(shape.digits.size());
  Require(shape.s <= std::max(n, threshold), "plain where scientific belongs", all);
  return shape;
}

// Parses straight to the type under test, since reading a float by way of double could round
// twice.
template <typename Float>
Float ParseC(const char* text) {
  if constexpr (sizeof(Float) == sizeof(float)) {
    return std::strtof(text, nullptr);
  } else {
    return std::strtod(text, nullptr);
  }
}

template <typename Float>
void CheckFloat(Float value, char* (*format)(char*, Float), int threshold) {
  char buffer[kMaxLength];
  const std::string_view text(buffer, static_cast<std::size_t>(format(buffer, value) - buffer));
  // NaN and the infinities have no digits, so they leave before the parsing and layout checks.
  if (std::isnan(value)) return Require(text == "NaN", "NaN", text);
  if (std::isinf(value)) return Require(text == (value > 0 ? "Infinity" : "-Infinity"), "infinity", text);
  // signbit, unlike a comparison with 0, also demands the minus sign of -0.
  Require((text[0] == '-') == std::signbit(value), "sign", text);

  Float back;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), back);
  Require(error == std::errc() && end == text.data() + text.size(), "does not parse", text);
  // The same bits, so that -0 does not pass for 0.
  Require(std::memcmp(&back, &value, sizeof(Float)) == 0,  // NOLINT(bugprone-suspicious-memory-comparison)
          "parses to another value", text);

  const Shape shape = ReadShape(text, threshold);
  if (value == 0) return Require(shape.digits.empty() && text.size() <= 2, "zero", text);

  // The digits of the correctly rounded decimal with the fewest digits that
  // reads back the same; the C library's conversions are exact.
  for (int precision = 1; precision <= 17; ++precision) {
    char candidate[64];
    // The %e precision counts digits after the point, so one less gives `precision` significant
    // digits. Widening a float to double is exact, and the sign was checked above.
    std::snprintf(candidate, sizeof candidate, "%.*e", precision - 1, static_cast<double>(std::fabs(value)));
    if (ParseC<Float>(candidate) != std::fabs(value)) continue;
    Require(static_cast<int>(shape.digits.size()) <= precision, "not the shortest digits", text);
    // A shorter text has already parsed back to the value. It need not equal the C library's
    // rounding to that length, which did not read back, so there is nothing to compare.
    if (static_cast<int>(shape.digits.size()) < precision) return;
    std::string digits(1, candidate[0]);
    // Skips the point at index 1: "1.25e+02" yields "125", and its exponent 2 must match s = 3.
    if (precision > 1) digits.append(candidate + 2, static_cast<std::size_t>(precision - 1));
    digits.erase(digits.find_last_not_of('0') + 1);
    Require(digits == shape.digits, "not the nearest digits", text);
    const int exponent = std::atoi(std::strchr(candidate, 'e') + 1);
    Require(shape.s == exponent + 1, "decimal point in the wrong place", text);
    return;
  }
  Require(false, "no round trip within 17 digits", text);
}

// Rebuilds the text from ticks, ten million to the second. -900000000001 gives
// "-1.01:00:00.0000001". Widening before the negation matters because the lowest 64-bit value has
// no positive counterpart.
void CheckDuration(std::int64_t ticks) {
  char buffer[kMaxLength];
  const std::string_view text(
      buffer, static_cast<std::size_t>(wirepeek::TextForms::FormatDuration(buffer, ticks) - buffer));
  // From the largest field down, in 128-bit arithmetic.
  const __int128 magnitude = ticks < 0 ? -static_cast<__int128>(ticks) : static_cast<__int128>(ticks);
  constexpr __int128 kTicksPerDay = 864'000'000'000;
  const auto days = static_cast<long long>(magnitude / kTicksPerDay);
  __int128 rest = magnitude % kTicksPerDay;
  const auto hours = static_cast<int>(rest / 36'000'000'000);
  rest %= 36'000'000'000;
  const auto minutes = static_cast<int>(rest / 600'000'000);
  rest %= 600'000'000;
  const auto seconds = static_cast<int>(rest / 10'000'000);
  const auto fraction = static_cast<long long>(rest % 10'000'000);

  char expected[64];
  int length = std::snprintf(expected, sizeof expected, "%s", ticks < 0 ? "-" : "");
  if (days != 0)
    length +=
        std::snprintf(expected + length, sizeof expected - static_cast<std::size_t>(length), "%lld.", days);
  length += std::snprintf(expected + length, sizeof expected - static_cast<std::size_t>(length),
                          "%02d:%02d:%02d", hours, minutes, seconds);
  // A fraction is left out when zero and otherwise keeps all seven digits, so half a second prints
  // ".5000000".
  if (fraction != 0)
    length += std::snprintf(expected + length, sizeof expected - static_cast<std::size_t>(length), ".%07lld",
                            fraction);
  Require(text == std::string_view(expected, static_cast<std::size_t>(length)) && text.size() <= 26,
          "duration", text);
}

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// The argument must lie within kFirst to kLast, because the result of From is dereferenced
// untested.
void CheckDate(std::int64_t milliseconds) {
  char buffer[kMaxLength];
  const std::string_view text(
      buffer, static_cast<std::size_t>(wirepeek::TextForms::FormatUtcDateTime(
                                           buffer, *wirepeek::TextForms::UtcInstant::From(milliseconds)) -
                                       buffer));
  // Counted forward from 0001-01-01 (719162 days before 1970-01-01): whole
  // 400-year cycles, then year by year and month by month.
  constexpr std::int64_t kMillisecondsPerDay = 86'400'000;
  // Never negative within that range, so division and remainder need no rounding down for dates
  // before 1970.
  const std::int64_t sinceYearOne = milliseconds - wirepeek::TextForms::UtcInstant::kFirst;
  std::int64_t day = sinceYearOne / kMillisecondsPerDay;
  const std::int64_t ofDay = sinceYearOne % kMillisecondsPerDay;
  // Each 400-year cycle has 146097 days. Day 719162 is four cycles, reaching 1601, plus 134774
  // days, which the yearly loop turns into 1 January 1970.
  int year = 1 + 400 * static_cast<int>(day / 146097);
  day %= 146097;
  while (day >= (IsLeapYear(year) ? 366 : 365)) day -= IsLeapYear(year++) ? 366 : 365;
  static constexpr int kMonthLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int month = 0;
  while (day >= kMonthLengths[month] + (month == 1 && IsLeapYear(year) ? 1 : 0)) {
    day -= kMonthLengths[month] + (month == 1 && IsLeapYear(year) ? 1 : 0);
    ++month;
  }
  // Drops the milliseconds, so 999 ms past a second prints that same second.
  const std::int64_t second = ofDay / 1000;
  char expected[64];
  const int length =
      std::snprintf(expected, sizeof expected, "%02d/%02d/%04d %02d:%02d:%02d +00:00", month + 1,
                    static_cast<int>(day) + 1, year, static_cast<int>(second / 3600),
                    static_cast<int>(second / 60 % 60), static_cast<int>(second % 60));
  Require(text == std::string_view(expected, static_cast<std::size_t>(length)) && length == 26, "date", text);
}

// Advances the caller's pointer and size past what it used. Bytes the input lacks stay zero, so
// short or empty input still yields a value.
template <typename T>
T Take(const std::uint8_t*& data, std::size_t& size) {
  std::uint8_t bytes[sizeof(T)] = {};
  const std::size_t taken = std::min(size, sizeof(T));
  std::memcpy(bytes, data, taken);
  data += taken;
  size -= taken;
  return std::bit_cast<T>(bytes);
}

}  // namespace

// Uses up to 28 bytes in a fixed order, 8, 4, 8 and 8, and ignores the rest. Reordering the calls
// would change what saved inputs test.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckFloat<double>(Take<double>(data, size), wirepeek::TextForms::FormatDouble, 17);
  CheckFloat<float>(Take<float>(data, size), wirepeek::TextForms::FormatSingle, 9);
  CheckDuration(Take<std::int64_t>(data, size));
  // Spread over the years 1 to 9999, the only dates the program prints.
  constexpr std::uint64_t kRange =
      wirepeek::TextForms::UtcInstant::kLast - wirepeek::TextForms::UtcInstant::kFirst + 1;
  // The remainder is at most kRange - 1, so the sum never passes kLast.
  CheckDate(wirepeek::TextForms::UtcInstant::kFirst +
            static_cast<std::int64_t>(Take<std::uint64_t>(data, size) % kRange));
  return 0;
}

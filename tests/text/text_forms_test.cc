/*
 * Checks the text forms of integers, booleans, floats, durations, dates, hex and Base64 in two
 * ways: against tables of exact texts, and over many generated values against something
 * independent. That is the standard or C library where it has a matching form, and otherwise a
 * parser here that reads the text back and checks its layout. Small wrappers turn the
 * buffer-filling functions into ones that return strings, so the tests compare plain values.
 * Random generators have fixed seeds, so a failure comes back on the next run. The last test sends
 * the forms through a recording console.
 */
#include "text/text_forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "input/base64.h"
#include "testing/recording_console.h"

namespace wirepeek::testing {
namespace {

// The format functions return the end of what they wrote and the text is cut there, so no
// terminating zero is relied on. The value's form must fit in kMaxLength; longer hex and Base64
// texts get buffers of their own size below.
template <typename Format, typename Value>
std::string Formatted(Format format, Value value) {
  char text[TextForms::kMaxLength];
  const char* end = format(text, value);
  return std::string(text, static_cast<std::size_t>(end - text));
}

std::string Double(double value) { return Formatted(TextForms::FormatDouble, value); }
std::string Single(float value) { return Formatted(TextForms::FormatSingle, value); }
std::string Duration(std::int64_t ticks) { return Formatted(TextForms::FormatDuration, ticks); }
TextForms::UtcInstant Instant(std::int64_t milliseconds) {
  const std::optional<TextForms::UtcInstant> instant = TextForms::UtcInstant::From(milliseconds);
  EXPECT_TRUE(instant.has_value()) << milliseconds;
  // An instant out of range has already failed the expectation above; falling back to 1970 lets
  // the test run on instead of reading an empty optional.
  return instant.value_or(*TextForms::UtcInstant::From(0));
}
std::string DateTime(std::int64_t milliseconds) {
  return Formatted(TextForms::FormatUtcDateTime, Instant(milliseconds));
}
std::string IsoDateTime(std::int64_t milliseconds) {
  return Formatted(TextForms::FormatIsoUtcDateTime, Instant(milliseconds));
}

TEST(IntegerForm, DecimalWithoutGroupingOrPlus) {
  const struct {
    std::int64_t value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {-42, "-42"},
      {1000000, "1000000"},
      {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
  };
  for (const auto& c : cases) EXPECT_EQ(Formatted(TextForms::FormatInt64, c.value), c.text) << c.value;
}

// The shift works on the unsigned number and fills with zeros, so negative values come mainly from
// the negated copy in the inner loop. Shifts from 0 to 63 take turns, which spreads the values
// over the digit counts.
TEST(IntegerForm, AgreesWithTheStandardLibrary) {
  std::mt19937_64 random(13);
  for (int i = 0; i < 200000; ++i) {
    // Every length of digits, and both signs.
    const auto value = static_cast<std::int64_t>(random() >> (i % 64));
    for (const std::int64_t signed_value : {value, -value}) {
      char expected[TextForms::kMaxLength];
      const char* end = std::to_chars(expected, expected + sizeof expected, signed_value).ptr;
      ASSERT_EQ(Formatted(TextForms::FormatInt64, signed_value),
                std::string(expected, static_cast<std::size_t>(end - expected)));
    }
  }
}

TEST(BooleanForm, Capitalised) {
  EXPECT_EQ(TextForms::BooleanText(true), "True");
  EXPECT_EQ(TextForms::BooleanText(false), "False");
}

// Zero keeps its sign but NaN does not. The digits are the shortest that read back, not the
// literal's own: 9007199254740993 is 2^53 + 1, which a double cannot hold, so the text shows the
// even neighbour ending in 2.
TEST(Float64Form, Examples) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {1.5, "1.5"},
      {-60, "-60"},
      {100, "100"},
      {123.456, "123.456"},
      {0.1 + 0.2, "0.30000000000000004"},
      // The switch to scientific notation comes after 17 integer digits.
      {1e15, "1000000000000000"},
      {1e16, "10000000000000000"},
      {1e17, "1E+17"},
      {12345678901234567.0, "12345678901234568"},
      {123456789012345678.0, "1.2345678901234568E+17"},
      {1e21, "1E+21"},
      {1e100, "1E+100"},
      // ... and below 0.0001.
      {0.001, "0.001"},
      {0.0001, "0.0001"},
      {0.00012, "0.00012"},
      {0.00001, "1E-05"},
      {0.000012, "1.2E-05"},
      {-1e-300, "-1E-300"},
      {std::numeric_limits<double>::max(), "1.7976931348623157E+308"},
      {std::numeric_limits<double>::lowest(), "-1.7976931348623157E+308"},
      {std::numeric_limits<double>::min(), "2.2250738585072014E-308"},
      // 3E-324 to 7E-324 all read back as the smallest subnormal; 5 is nearest.
      {std::numeric_limits<double>::denorm_min(), "5E-324"},
      {-std::numeric_limits<double>::denorm_min(), "-5E-324"},
      {9007199254740993.0, "9007199254740992"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {-std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
  };
  for (const auto& c : cases) EXPECT_EQ(Double(c.value), c.text) << c.text;
}

// Zeros fill the places behind the shortest digits: 123456789 is stored as 123456792, the eight
// digits 12345679 are enough to find it again, and the ninth place is written as 0.
TEST(Float32Form, Examples) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0.0F, "0"},
      {-0.0F, "-0"},
      {0.1F, "0.1"},
      {1.0F / 3.0F, "0.33333334"},
      // The switch to scientific notation comes after 9 integer digits.
      {1e8F, "100000000"},
      {1e9F, "1E+09"},
      {123456789.0F, "123456790"},
      {16777216.0F, "16777216"},
      {0.0001F, "0.0001"},
      {0.00001F, "1E-05"},
      {std::numeric_limits<float>::max(), "3.4028235E+38"},
      {std::numeric_limits<float>::min(), "1.1754944E-38"},
      // 1E-45 and 2E-45 both read back as the smallest subnormal; 1 is nearer.
      {std::numeric_limits<float>::denorm_min(), "1E-45"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {std::numeric_limits<float>::infinity(), "Infinity"},
      {-std::numeric_limits<float>::infinity(), "-Infinity"},
  };
  for (const auto& c : cases) EXPECT_EQ(Single(c.value), c.text) << c.text;
}

// What a float text says: its significant digits d1..dn and the point
// position s, in value = 0.d1..dn * 10^s, read back from the text alone.
struct Decimal {
  // Without leading or trailing zeros; empty when the value is zero.
  std::string digits;
  // For "123.456" this is 3, for "0.0001" it is -3, and for "1E+17" it is 18.
  int pointPosition = 0;
  bool scientific = false;
};

// Checks the text against the layout rule and returns what it says.
Decimal ParseLayout(std::string text, int threshold) {
  Decimal decimal;
  if (!text.empty() && text[0] == '-') text.erase(0, 1);
  const std::size_t e = text.find('E');
  decimal.scientific = e != std::string::npos;
  // Without an 'E', `e` is npos and the mantissa is the whole text.
  const std::string mantissa = text.substr(0, e);
  const std::size_t point = mantissa.find('.');
  std::string all = mantissa;
  int integerDigits = static_cast<int>(mantissa.size());
  if (point != std::string::npos) {
    EXPECT_NE(mantissa.back(), '0') << text << ": trailing zero after the point";
    all.erase(point, 1);
    integerDigits = static_cast<int>(point);
  }
  const std::size_t first = all.find_first_not_of('0');
  // Zero has no significant digit to place, so the notation rule below does not apply to it.
  if (first == std::string::npos) return decimal;  // zero
  decimal.digits = all.substr(first);
  decimal.digits.erase(decimal.digits.find_last_not_of('0') + 1);
  // Leading zeros move the point to the left. "0.00012" has one integer digit and four leading
  // zeros, which gives -3: 0.12 * 10^-3.
  decimal.pointPosition = integerDigits - static_cast<int>(first);
  if (decimal.scientific) {
    EXPECT_EQ(integerDigits, 1) << text;
    EXPECT_NE(mantissa[0], '0') << text;
    const std::string exponent = text.substr(e + 1);
    // The exponent carries a sign and at least two digits, so "E-05" and "E-300" pass; the next
    // check rejects a padded "E+017".
    EXPECT_TRUE(exponent.size() >= 3 && (exponent[0] == '+' || exponent[0] == '-')) << text;
    EXPECT_TRUE(exponent.size() == 3 || exponent[1] != '0') << text << ": exponent over-padded";
    // "1.2E-05" has one integer digit, so the position is 1 - 5 = -4, the first one that calls for
    // scientific notation.
    decimal.pointPosition += std::stoi(exponent);
  } else {
    // A zero may lead only as the single digit before the point, as in "0.001".
    EXPECT_TRUE(integerDigits == 1 || mantissa[0] != '0') << text << ": leading zero";
  }
  const int n = static_cast<int>(decimal.digits.size());
  const int s = decimal.pointPosition;
  // Plain notation holds for s from -3 up to the threshold, or up to n if there are more digits
  // than that. With a threshold of 17, 1e16 has s = 17 and stays plain, while 1e17 has s = 18 and
  // turns scientific.
  EXPECT_EQ(decimal.scientific, s > std::max(n, threshold) || s < -3) << text << ": wrong notation";
  return decimal;
}

// The value rounded correctly to `digits` significant digits, as text.
template <typename Float>
std::string Rounded(Float value, int digits) {
  char text[64];
  // The precision of %e counts the digits after the point, hence one less. Widening a float to
  // double is exact, so it adds no rounding of its own.
  std::snprintf(text, sizeof text, "%.*e", digits - 1, static_cast<double>(value));
  return text;
}

// Parses straight into Float, so a float is rounded once and not by way of double. The whole text
// must be used up, and the bits are compared instead of the values so that "0" does not pass for
// -0. A text out of range reports an error and counts as not reading back.
template <typename Float>
bool ReadsBackAs(const std::string& text, Float value) {
  using Bits = std::conditional_t<sizeof(Float) == 8, std::uint64_t, std::uint32_t>;
  Float parsed{};
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, parsed);
  return result.ec == std::errc() && result.ptr == end &&
         std::bit_cast<Bits>(parsed) == std::bit_cast<Bits>(value);
}

// Checks a float text against independent facts: it reads back as the same
// value, fewer digits would not, the digits are the correctly rounded ones
// when those read back, and the layout follows from them.
template <typename Float>
void CheckFloatText(Float value, const std::string& text, int threshold) {
  // The layout is parsed after this check, so ParseLayout sees text that is already known to be a
  // number. A failed ASSERT ends this function but not the caller's loop.
  ASSERT_TRUE(ReadsBackAs(text, value)) << text;
  const Decimal decimal = ParseLayout(text, threshold);
  const int n = static_cast<int>(decimal.digits.size());
  if (n == 0) return;
  if (n > 1) {
    // One shorter candidate is enough to try: the correctly rounded one is the closest to the
    // value with that many digits. A single digit cannot get shorter, hence the guard.
    ASSERT_FALSE(ReadsBackAs(Rounded(value, n - 1), value)) << text << " is not the shortest";
  }
  const std::string nearest = Rounded(value, n);
  // The nearest decimal need not read back. Below a power of two the floats lie closer together
  // than above it, so the nearest candidate can fall outside on the lower side while one farther
  // away on the upper side still reads back. Such a value is left out of this comparison.
  if (ReadsBackAs(nearest, value)) {
    // Brings the printf text into the form of Decimal::digits: no exponent, point, sign or
    // trailing zeros.
    std::string nearestDigits = nearest.substr(0, nearest.find('e'));
    std::erase(nearestDigits, '.');
    std::erase(nearestDigits, '-');
    nearestDigits.erase(nearestDigits.find_last_not_of('0') + 1);
    ASSERT_EQ(decimal.digits, nearestDigits) << text << " is not the nearest";
  }
}

// Random bit patterns, which are mostly very large or very small, and short
// decimals around the points where the notation changes.
template <typename Float, typename Bits>
void CheckRandomValues(std::string (*format)(Float), int threshold) {
  std::mt19937_64 random(20240229);
  for (int i = 0; i < 20000; ++i) {
    // For a float the cast keeps the low 32 of the 64 random bits. Infinities and NaN are skipped
    // because their texts have no digits to parse.
    const Float value = std::bit_cast<Float>(static_cast<Bits>(random()));
    if (std::isfinite(value)) CheckFloatText(value, format(value), threshold);
  }
  std::uniform_int_distribution<int> digits(1, 999999);
  // The exponents reach past both changes of notation: from 10^-12, well below 0.0001, to 10^34
  // for double and 10^18 for float. Times at most 999999, these stay inside either type's range,
  // so the parse below neither overflows nor gives zero.
  std::uniform_int_distribution<int> exponents(-12, 2 * threshold);
  for (int i = 0; i < 20000; ++i) {
    const std::string decimal = std::to_string(digits(random)) + "e" + std::to_string(exponents(random));
    Float value{};
    std::from_chars(decimal.data(), decimal.data() + decimal.size(), value);
    CheckFloatText(value, format(value), threshold);
  }
}

TEST(Float64Form, RandomValuesReadBackShortestAndNearest) {
  CheckRandomValues<double, std::uint64_t>(Double, 17);
}

TEST(Float32Form, RandomValuesReadBackShortestAndNearest) {
  CheckRandomValues<float, std::uint32_t>(Single, 9);
}

// A tick is 100 nanoseconds, so 10000000 make a second. The days and the fraction appear only when
// they are not zero, and a fraction has seven digits. The smallest count is in the table because
// its magnitude has no positive 64-bit counterpart.
TEST(DurationForm, Examples) {
  const struct {
    std::int64_t ticks;
    const char* text;
  } cases[] = {
      {0, "00:00:00"},
      {42, "00:00:00.0000042"},
      {12345, "00:00:00.0012345"},
      {10000000, "00:00:01"},
      {10000001, "00:00:01.0000001"},
      {36000000000, "01:00:00"},
      {863999999999, "23:59:59.9999999"},
      {864000000000, "1.00:00:00"},
      {864000000001, "1.00:00:00.0000001"},
      {9223372036854775807, "10675199.02:48:05.4775807"},
      {-1, "-00:00:00.0000001"},
      {-10000000, "-00:00:01"},
      {-864000000000, "-1.00:00:00"},
      {-907200000000, "-1.01:12:00"},
      {std::numeric_limits<std::int64_t>::min(), "-10675199.02:48:05.4775808"},
  };
  for (const auto& c : cases) EXPECT_EQ(Duration(c.ticks), c.text) << c.ticks;
}

// Reads a duration text back into ticks, failing on anything out of form.
std::int64_t ParseDuration(const std::string& text) {
  std::size_t at = 0;
  const bool negative = text[0] == '-';
  if (negative) ++at;
  std::uint64_t days = 0;
  const std::size_t colon = text.find(':');
  const std::size_t dot = text.find('.', at);
  // A dot can end the days or start the fraction; only the one before the first colon belongs to
  // the days. In "1.00:00:00.0000001" the first dot is at 1 and the colon at 4, so the time starts
  // at 2.
  if (dot != std::string::npos && dot < colon) {
    EXPECT_NE(text[at], '0') << text << ": days with a leading zero";
    days = std::stoull(text.substr(at, dot - at));
    at = dot + 1;
  }
  EXPECT_EQ(colon - at, 2u) << text;
  // From the hours on there are either 8 characters, hh:mm:ss, or 16 with the dot and seven digits
  // of fraction.
  EXPECT_TRUE(text.size() == at + 8 || (text.size() == at + 16 && text[at + 8] == '.')) << text;
  const unsigned long hours = std::stoul(text.substr(at, 2));
  const unsigned long minutes = std::stoul(text.substr(at + 3, 2));
  const unsigned long seconds = std::stoul(text.substr(at + 6, 2));
  EXPECT_TRUE(hours < 24 && minutes < 60 && seconds < 60) << text;
  unsigned long fraction = 0;
  if (text.size() == at + 16) {
    fraction = std::stoul(text.substr(at + 9));
    EXPECT_NE(fraction, 0u) << text << ": zero fraction written";
  }
  const std::uint64_t magnitude =
      ((days * 24 + hours) * 60 + minutes) * 60 * 10000000 + seconds * 10000000ULL + fraction;
  // The sum is unsigned because the smallest count has a magnitude of 2^63, one more than a signed
  // number holds. Taking it from 0 wraps to the same bit pattern, which the cast turns into that
  // count.
  return static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
}

TEST(DurationForm, RandomCountsReadBack) {
  std::mt19937_64 random(42);
  for (int i = 0; i < 20000; ++i) {
    // A spread of magnitudes, from ticks to the whole range.
    const auto ticks = static_cast<std::int64_t>(random() >> (random() % 64));
    // Negated as unsigned, since negating the smallest signed value would overflow.
    const auto negated = static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(ticks));
    // The third value is cut to whole seconds, so the form without a fraction is tried as often as
    // the others.
    for (const std::int64_t value : {ticks, negated, ticks - ticks % 10000000}) {
      const std::string text = Duration(value);
      // The smallest count, "-10675199.02:48:05.4775808", has exactly 26 characters.
      ASSERT_LE(text.size(), 26u);
      ASSERT_EQ(ParseDuration(text), value) << text;
    }
  }
}

// The two ends of the range are here as well as the changes of second, day and month around leap
// days. The form has no place for milliseconds, so 0 and 999 give the same text.
TEST(DateTimeForm, Examples) {
  const struct {
    std::int64_t milliseconds;
    const char* text;
  } cases[] = {
      {0, "01/01/1970 00:00:00 +00:00"},
      {999, "01/01/1970 00:00:00 +00:00"},
      {1700000000123, "11/14/2023 22:13:20 +00:00"},
      {-62135596800000, "01/01/0001 00:00:00 +00:00"},
      {-62135596799001, "01/01/0001 00:00:00 +00:00"},
      {253402300799999, "12/31/9999 23:59:59 +00:00"},
      // Before 1970 the milliseconds are dropped towards the earlier second.
      {-1, "12/31/1969 23:59:59 +00:00"},
      {-999, "12/31/1969 23:59:59 +00:00"},
      {-1000, "12/31/1969 23:59:59 +00:00"},
      {-1001, "12/31/1969 23:59:58 +00:00"},
      {-86400000, "12/31/1969 00:00:00 +00:00"},
      {-86400001, "12/30/1969 23:59:59 +00:00"},
      // Leap days, and the century years that have none.
      {951782400000, "02/29/2000 00:00:00 +00:00"},
      {1709210096789, "02/29/2024 12:34:56 +00:00"},
      {-2203891200000, "03/01/1900 00:00:00 +00:00"},
      {-2203891200001, "02/28/1900 23:59:59 +00:00"},
      {-11670998400000, "02/29/1600 00:00:00 +00:00"},
      {-62035891200000, "02/29/0004 00:00:00 +00:00"},
      // No calendar switch: October 1582 has all its days.
      {-12219724800000, "10/10/1582 00:00:00 +00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(DateTime(c.milliseconds), c.text) << c.milliseconds;
}

TEST(DateTimeForm, RandomInstantsAgreeWithTheCLibrary) {
  constexpr std::int64_t kFirst = -62135596800000;
  constexpr std::int64_t kLast = 253402300799999;
  std::mt19937_64 random(7);
  std::uniform_int_distribution<std::int64_t> instants(kFirst, kLast);
  for (int i = 0; i < 20000; ++i) {
    const std::int64_t milliseconds = instants(random);
    // Rounds down for negative values, where plain division would round towards zero: -1 gives
    // -(1000 / 1000) = -1, -1000 gives -(1999 / 1000) = -1, and -1001 gives -2.
    const std::time_t seconds = milliseconds >= 0 ? milliseconds / 1000 : -((-milliseconds + 999) / 1000);
    std::tm utc{};
    ASSERT_NE(gmtime_r(&seconds, &utc), nullptr);
    char expected[64];
    // std::tm counts months from 0 and years from 1900, hence the additions.
    std::snprintf(expected, sizeof expected, "%02d/%02d/%04d %02d:%02d:%02d +00:00", utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    ASSERT_EQ(DateTime(milliseconds), expected) << milliseconds;
  }
}

// A year of five digits, or before year 1, does not fit the two digit
// pairs: no instant of one can be made for the date forms.
TEST(DateTimeForm, YearsOutsideOneTo9999HaveNoInstant) {
  // The first two are one millisecond outside either end, and the ends themselves must come back
  // unchanged below. INT64_MIN checks that a value far outside is refused as well.
  EXPECT_FALSE(TextForms::UtcInstant::From(253402300800000).has_value());
  EXPECT_FALSE(TextForms::UtcInstant::From(-62135596800001).has_value());
  EXPECT_FALSE(TextForms::UtcInstant::From(INT64_MIN).has_value());
  EXPECT_EQ(TextForms::UtcInstant::From(253402300799999)->UnixMilliseconds(), 253402300799999);
  EXPECT_EQ(TextForms::UtcInstant::From(-62135596800000)->UnixMilliseconds(), -62135596800000);
}

TEST(IsoDateTimeForm, Examples) {
  const struct {
    std::int64_t milliseconds;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {7, "1970-01-01T00:00:00.007Z"},
      {1700000000123, "2023-11-14T22:13:20.123Z"},
      {-62135596800000, "0001-01-01T00:00:00.000Z"},
      {253402300799999, "9999-12-31T23:59:59.999Z"},
      // Before 1970 the milliseconds still count forward from the second.
      {-1, "1969-12-31T23:59:59.999Z"},
      {-1001, "1969-12-31T23:59:58.999Z"},
      {951782400450, "2000-02-29T00:00:00.450Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(IsoDateTime(c.milliseconds), c.text) << c.milliseconds;
}

TEST(IsoDateTimeForm, RandomInstantsAgreeWithTheCLibrary) {
  constexpr std::int64_t kFirst = -62135596800000;
  constexpr std::int64_t kLast = 253402300799999;
  std::mt19937_64 random(11);
  std::uniform_int_distribution<std::int64_t> instants(kFirst, kLast);
  for (int i = 0; i < 20000; ++i) {
    const std::int64_t milliseconds = instants(random);
    // The remainder of a negative number is negative or zero, so 1000 is added and the remainder
    // taken again: -1 gives 999 and -1000 gives 0. With the fraction removed first, the division
    // below is exact: -1 belongs to second -1.
    const std::int64_t fraction = (milliseconds % 1000 + 1000) % 1000;
    const std::time_t seconds = (milliseconds - fraction) / 1000;
    std::tm utc{};
    ASSERT_NE(gmtime_r(&seconds, &utc), nullptr);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(fraction));
    ASSERT_EQ(IsoDateTime(milliseconds), expected) << milliseconds;
  }
}

TEST(HexForm, TwoUppercaseDigitsPerByte) {
  EXPECT_EQ(Formatted(TextForms::FormatHex, Bytes()), "");
  const std::uint8_t some[] = {0x01, 0xab, 0xff};
  EXPECT_EQ(Formatted(TextForms::FormatHex, Bytes(some)), "01ABFF");

  // The 256 byte values give 512 digits, written into a string of just that size; the returned end
  // shows that it was filled completely.
  std::vector<std::uint8_t> all(256);
  std::string expected;
  for (int byte = 0; byte < 256; ++byte) {
    all[static_cast<std::size_t>(byte)] = static_cast<std::uint8_t>(byte);
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", byte);
    expected += digits;
  }
  std::string text(2 * all.size(), '?');
  const char* end = TextForms::FormatHex(text.data(), all);
  EXPECT_EQ(end, text.data() + text.size());
  EXPECT_EQ(text, expected);
}

// The Console helpers write the forms through Write, in pieces where a form
// can be long.
std::string Base64(std::string_view text) {
  const Bytes bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  // Each group of three bytes, begun or complete, takes four characters: 4 bytes give 4 * (6 / 3)
  // = 8.
  std::string encoded(4 * ((text.size() + 2) / 3), '?');
  const char* end = TextForms::FormatBase64(encoded.data(), bytes);
  EXPECT_EQ(end, encoded.data() + encoded.size()) << text;
  return encoded;
}

TEST(Base64Form, Rfc4648Vectors) {
  EXPECT_EQ(Base64(""), "");
  EXPECT_EQ(Base64("f"), "Zg==");
  EXPECT_EQ(Base64("fo"), "Zm8=");
  EXPECT_EQ(Base64("foo"), "Zm9v");
  EXPECT_EQ(Base64("foob"), "Zm9vYg==");
  EXPECT_EQ(Base64("fooba"), "Zm9vYmE=");
  EXPECT_EQ(Base64("foobar"), "Zm9vYmFy");
  // These bytes bring out the two digits that are not alphanumeric. The length is given because
  // the literal contains a zero byte, at which a plain conversion would stop.
  EXPECT_EQ(Base64(std::string_view("\xfb\xff\xbf\x00", 4)), "+/+/AA==");
}

TEST(Base64Form, DecodesBackToTheBytes) {
  std::mt19937 random(3);
  for (std::size_t size = 0; size < 40; ++size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
    std::string encoded(4 * ((size + 2) / 3), '?');
    TextForms::FormatBase64(encoded.data(), bytes);
    // Room for three bytes per four characters, up to two more than the padded text yields;
    // `written` gives the true count to cut to. For 38 bytes there are 52 characters, room for 39
    // and 38 written.
    std::vector<std::uint8_t> decoded(encoded.size() / 4 * 3);
    const Base64DecodeResult result = DecodeBase64(
        std::span(reinterpret_cast<const std::uint8_t*>(encoded.data()), encoded.size()), decoded);
    ASSERT_EQ(result.status, OperationStatus::Done) << encoded;
    decoded.resize(result.written);
    EXPECT_EQ(decoded, bytes) << encoded;
  }
}

TEST(ConsoleForms, LongHexAndIndentationArriveWhole) {
  std::vector<std::uint8_t> bytes(1000);
  std::string expectedHex;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(i * 7);
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
    expectedHex += digits;
  }
  RecordingConsole hex;
  hex.SetForegroundColor(ConsoleColor::DarkYellow);
  hex.WriteHex(bytes);
  // The 2000 digits must be recorded as a single piece in the colour set before, with nothing lost
  // or repeated between parts.
  EXPECT_EQ(hex.Pieces(), (std::vector<Piece>{{ConsoleColor::DarkYellow, expectedHex}}));

  // A negative count writes nothing, the same as 0.
  for (const std::int32_t count : {-5, 0, 1, 63, 64, 65, 1000}) {
    RecordingConsole spaces;
    spaces.WriteSpaces(count);
    EXPECT_EQ(spaces.Text(), std::string(static_cast<std::size_t>(std::max(count, 0)), ' ')) << count;
  }

  RecordingConsole numbers;
  // The values follow one another with no separator, so the expected text also shows that no
  // helper adds a space or line end. The duration's last digits, 4775808, run straight into the
  // date's "01/01/0001".
  numbers.WriteInt64(std::numeric_limits<std::int64_t>::min());
  numbers.WriteBoolean(false);
  numbers.WriteDouble(1e17);
  numbers.WriteSingle(1e9F);
  numbers.WriteDuration(std::numeric_limits<std::int64_t>::min());
  numbers.WriteUtcDateTime(Instant(-62135596800000));
  EXPECT_EQ(numbers.Text(),
            "-9223372036854775808False1E+171E+09-10675199.02:48:05.477580801/01/0001 00:00:00 +00:00");
}

}  // namespace
}  // namespace wirepeek::testing

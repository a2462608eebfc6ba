/*
 * Compares the integer writer with std::to_chars over edge values and random ones, and checks
 * guard bytes behind the room it may use.
 */
#include "text/integer_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "text/text_forms.h"

namespace wirepeek::testing {
namespace {

// Every length of either sign, its edges, and values of random widths: the
// shortest decimal text, and nothing touched past the room.
TEST(IntegerText, WritesTheIntegerFormWithinItsRoom) {
  std::vector<std::int64_t> values = {0, std::numeric_limits<std::int64_t>::min(),
                                      std::numeric_limits<std::int64_t>::min() + 1,
                                      std::numeric_limits<std::int64_t>::max()};
  for (std::int64_t power = 1;; power *= 10) {
    for (const std::int64_t value : {power - 1, power, power + 1}) {
      values.push_back(value);
      values.push_back(-value);
    }
    // The last power is 10^18; one more multiplication would overflow a signed 64-bit integer.
    if (power > std::numeric_limits<std::int64_t>::max() / 10) break;
  }
  std::mt19937_64 random(7);
  // The shift comes after the cast to a signed type, so it keeps the sign: a shift of 63 leaves 0
  // or -1.
  for (int i = 0; i < 200'000; ++i) values.push_back(static_cast<std::int64_t>(random()) >> (random() % 64));
  for (const std::int64_t value : values) {
    char room[IntegerText::kRoom + 8];
    std::memset(room, '#', sizeof room);
    char* end = IntegerText::Write(room, value);
    char expected[TextForms::kMaxLength];
    char* expectedEnd = std::to_chars(expected, expected + sizeof expected, value).ptr;
    ASSERT_EQ(std::string(room, end), std::string(expected, expectedEnd)) << value;
    // Bytes between the end of the text and kRoom are not checked, so the writer may overwrite
    // them; the 8 behind kRoom must survive.
    ASSERT_EQ(std::string(room + IntegerText::kRoom, 8), "########") << value;
  }
}

}  // namespace
}  // namespace wirepeek::testing

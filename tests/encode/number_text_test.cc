#include "encode/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace wirepeek::testing {
namespace {

// The library's own read of `text`, bit for bit, or nothing where it
// refuses the text whole.
template <typename Value>
std::optional<Value> LibraryRead(std::string_view text) {
  Value value;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || stop != text.data() + text.size()) return std::nullopt;
  return value;
}

// A value's bits, which tell -0 from 0 and one NaN from another.
template <typename Value>
std::optional<std::uint64_t> Bits(std::optional<Value> value) {
  if (!value) return std::nullopt;
  if constexpr (sizeof(Value) == 4) {
    return std::bit_cast<std::uint32_t>(*value);
  } else {
    return std::bit_cast<std::uint64_t>(*value);
  }
}

void ExpectLibraryReads(const std::string& text) {
  EXPECT_EQ(Bits(NumberText::ReadSingle(text)), Bits(LibraryRead<float>(text))) << text;
  EXPECT_EQ(Bits(NumberText::ReadDouble(text)), Bits(LibraryRead<double>(text))) << text;
}

// The quick read of plain decimals against the library's at the edges: the
// halfway points between floats (16777217 lies between 16777216 and
// 16777218), just off them, decimals whose nearest double is such a halfway
// point (1.990870177745819 lies just below 1 + 16624043 / 2^24), the largest
// exact integers, the most digits after the point, signs and zeros, and
// forms the quick read leaves alone.
TEST(NumberText, PlainDecimalsReadAsTheLibraryReadsThem) {
  const std::string texts[] = {
      "0",
      "-0",
      "0.0",
      "-0.0",
      "007",
      "1",
      "16777216",
      "16777217",
      "16777219",
      "-16777217",
      "16777217.000001",
      "1.990870177745819",
      "1.419909656047821",
      "1.762408435344696",
      "16777216.99999",
      "0.1",
      "0.2",
      "0.3",
      "3.4028235e38",
      "1.17549435e-38",
      "8848.714",
      "9999.9999",
      "9007199254740992",
      "9007199254740993",
      "900719925474099.3",
      "12345678901234567",
      "0.0000000000000000000001",
      "0.00000000000000000000001",
      "1.5",
      "2.5",
      "33554433",
      "67108866",
      "1.",
      ".5",
      "-",
      "",
      "1e5",
      "+1",
      "1.2.3",
      "0x10",
      "1,5",
      "5-",
  };
  for (const std::string& text : texts) ExpectLibraryReads(text);
}

// Many random plain decimals of every length and point position.
TEST(NumberText, RandomPlainDecimalsReadAsTheLibraryReadsThem) {
  std::mt19937_64 random(23);
  for (int i = 0; i < 200000; ++i) {
    const auto length = static_cast<std::size_t>(1 + random() % 20);
    const std::string sign = random() % 4 == 0 ? "-" : "";
    std::string digits;
    for (std::size_t at = 0; at < length; ++at) digits += static_cast<char>('0' + random() % 10);
    // A point before any of the digits but the first, or none.
    const std::size_t point = random() % length;
    const std::string text =
        point == 0 ? sign + digits : sign + digits.substr(0, point) + "." + digits.substr(point);
    ExpectLibraryReads(text);
  }
}

}  // namespace
}  // namespace wirepeek::testing

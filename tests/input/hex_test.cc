#include "input/hex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wirepeek {
namespace {

using ByteVector = std::vector<std::uint8_t>;

struct Decoded {
  OperationStatus status;
  ByteVector bytes;  // the written part of the destination
};

// Decodes into a destination of 1 byte per 2 input bytes, whitespace included.
Decoded Decode(std::string_view text) {
  const ByteVector input(text.begin(), text.end());
  ByteVector destination(input.size() / 2);
  const TextDecodeResult result = DecodeHex(input, destination);
  EXPECT_LE(result.written, destination.size());
  destination.resize(result.written);
  return {result.status, destination};
}

struct Row {
  std::string text;
  OperationStatus status;
  ByteVector bytes;  // what the decode reports written; nothing for InvalidData
};

constexpr OperationStatus kDone = OperationStatus::Done;
constexpr OperationStatus kInvalid = OperationStatus::InvalidData;

TEST(Hex, DecodesPairsOfDigitsAndSkipsTheFourWhitespaceCharacters) {
  const std::vector<Row> rows = {
      {"", kDone, {}},
      {" \t\r\n", kDone, {}},
      {"00", kDone, {0x00}},
      {"94", kDone, {0x94}},
      {"0123456789", kDone, {0x01, 0x23, 0x45, 0x67, 0x89}},
      {"abcdef", kDone, {0xab, 0xcd, 0xef}},
      {"ABCDEF", kDone, {0xab, 0xcd, 0xef}},
      {"aBcD", kDone, {0xab, 0xcd}},
      {"ff", kDone, {0xff}},
      {"94 05 00 00 c3\n", kDone, {0x94, 0x05, 0x00, 0x00, 0xc3}},
      {"9\t4\r\n05", kDone, {0x94, 0x05}},
      {"\n9405\r\n\r\n", kDone, {0x94, 0x05}},
      {"9 4 0 5", kDone, {0x94, 0x05}},
      // Odd digit counts, wherever the lone digit stands.
      {"9", kInvalid, {}},
      {"940", kInvalid, {}},
      {"9 ", kInvalid, {}},
      {"94 0 ", kInvalid, {}},
      // Anything but digits and the four whitespace characters.
      {"9g", kInvalid, {}},
      {"g9", kInvalid, {}},
      {"0y94", kInvalid, {}},
      {"94;05", kInvalid, {}},
      // What hex tools paste: prefixes and separators where a byte begins,
      // never inside one.
      {"0x94", kDone, {0x94}},
      {"0X94", kDone, {0x94}},
      {"\\x94\\X05", kDone, {0x94, 0x05}},
      {"0x94, 0x05", kDone, {0x94, 0x05}},
      {"94:05:00", kDone, {0x94, 0x05, 0x00}},
      {"94-05,00", kDone, {0x94, 0x05, 0x00}},
      {"0x9405", kDone, {0x94, 0x05}},
      {"9:4", kInvalid, {}},
      {"9-4", kInvalid, {}},
      {"90x4", kInvalid, {}},
      {"x94", kInvalid, {}},
      {"\\94", kInvalid, {}},
      {"0x9", kInvalid, {}},
      {"94\v05", kInvalid, {}},
      {"94\f05", kInvalid, {}},
      {"94 \xc3", kInvalid, {}},
      {std::string("94\0", 3), kInvalid, {}},
      {"9405=", kInvalid, {}},
      {"lAUAAMM=", kInvalid, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("\"" + row.text + "\"");
    const Decoded decoded = Decode(row.text);
    EXPECT_EQ(NameOf(decoded.status), NameOf(row.status));
    EXPECT_EQ(decoded.bytes, row.bytes);
  }
}

// Every byte value both ways, through the fast and the slow paths.
TEST(Hex, EveryByteValue) {
  for (int value = 0; value < 256; ++value) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", value);
    const std::string lower = digits;
    std::snprintf(digits, sizeof digits, "%02X", value);
    const std::string upper = digits;
    for (const std::string& text : {lower, upper, " " + lower, lower.substr(0, 1) + "\n" + lower.substr(1)}) {
      SCOPED_TRACE(text);
      EXPECT_EQ(Decode(text).bytes, ByteVector{static_cast<std::uint8_t>(value)});
    }
  }
}

}  // namespace
}  // namespace wirepeek

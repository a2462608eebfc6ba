/*
 * Checks the exact bytes the writer appends to a string, compared as hex text. Integers are also
 * passed to MessagePackReader, so both sides must agree on each boundary value. Strings and
 * binaries are checked by header alone, with the payload cut off first.
 */
#include "msgpack/message_pack_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "msgpack/message_pack_reader.h"

namespace wirepeek::testing {
namespace {

std::string Hex(const std::string& bytes) {
  std::string hex;
  for (const char c : bytes) {
    // The cast matters where char is signed: 0xcc would be negative there, and so would the index
    // after the shift.
    hex += "0123456789abcdef"[static_cast<std::uint8_t>(c) >> 4];
    hex += "0123456789abcdef"[static_cast<std::uint8_t>(c) & 15];
  }
  return hex;
}

// The result only views the string's storage, so the string must outlive it and stay unchanged
// while it is in use.
Bytes AsBytes(const std::string& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// Integers at each boundary of the shortest forms, and the reader's value
// of each.
TEST(MessagePackWriter, IntegersTakeTheShortestForm) {
  // Values from 0 up take the unsigned codes and negative ones the signed codes. For -33, one
  // below the last fixint, the payload is 256 - 33 = 0xdf.
  const struct {
    std::int64_t value;
    std::string hex;
  } cases[] = {
      {0, "00"},
      {127, "7f"},
      {128, "cc80"},
      {255, "ccff"},
      {256, "cd0100"},
      {65535, "cdffff"},
      {65536, "ce00010000"},
      {4294967295, "ceffffffff"},
      {4294967296, "cf0000000100000000"},
      {std::numeric_limits<std::int64_t>::max(), "cf7fffffffffffffff"},
      {-1, "ff"},
      {-32, "e0"},
      {-33, "d0df"},
      {-128, "d080"},
      {-129, "d1ff7f"},
      {-32768, "d18000"},
      {-32769, "d2ffff7fff"},
      {std::numeric_limits<std::int32_t>::min(), "d280000000"},
      {std::int64_t{std::numeric_limits<std::int32_t>::min()} - 1, "d3ffffffff7fffffff"},
      {std::numeric_limits<std::int64_t>::min(), "d38000000000000000"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.value);
    std::string out;
    MessagePackWriter(out).Integer(test.value);
    EXPECT_EQ(Hex(out), test.hex);
    MessagePackReader reader(AsBytes(out));
    EXPECT_EQ(reader.ReadInt64(), test.value);
    // Reaching the end shows that the writer left nothing after the token.
    EXPECT_TRUE(reader.AtEnd());
  }
  // This value is beyond int64, so it is compared as bytes only and not read back with ReadInt64.
  std::string out;
  MessagePackWriter(out).Unsigned(std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(Hex(out), "cfffffffffffffffff");
}

// Strings, binaries and container headers at each length boundary.
TEST(MessagePackWriter, LengthsTakeTheShortestHeader) {
  // The columns change form at different lengths: 16 still fits a fixstr but needs a 16-bit array
  // or map header, and a binary has no one-byte form even at 0.
  const struct {
    std::size_t length;
    std::string str;
    std::string bin;
    std::string array;
    std::string map;
  } cases[] = {
      {0, "a0", "c400", "90", "80"},
      {15, "af", "c40f", "9f", "8f"},
      {16, "b0", "c410", "dc0010", "de0010"},
      {31, "bf", "c41f", "dc001f", "de001f"},
      {32, "d920", "c420", "dc0020", "de0020"},
      {255, "d9ff", "c4ff", "dc00ff", "de00ff"},
      {256, "da0100", "c50100", "dc0100", "de0100"},
      {65535, "daffff", "c5ffff", "dcffff", "deffff"},
      {65536, "db00010000", "c600010000", "dd00010000", "df00010000"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.length);
    const std::string payload(test.length, 'x');
    std::string str;
    MessagePackWriter(str).String(payload);
    // Dropping the payload length from the end leaves the header: at length 32 the output is 34
    // bytes, of which d9 20 remain.
    EXPECT_EQ(Hex(str.substr(0, str.size() - test.length)), test.str);
    std::string bin;
    MessagePackWriter(bin).Binary(AsBytes(payload));
    EXPECT_EQ(Hex(bin.substr(0, bin.size() - test.length)), test.bin);
    std::string array;
    MessagePackWriter(array).ArrayHeader(test.length);
    EXPECT_EQ(Hex(array), test.array);
    std::string map;
    MessagePackWriter(map).MapHeader(test.length);
    EXPECT_EQ(Hex(map), test.map);
  }
}

// Hex is compared because values would hide the difference: -0.0 equals 0.0, and NaN does not
// equal itself.
TEST(MessagePackWriter, FloatsKeepTheirWidthAndBits) {
  std::string out;
  MessagePackWriter writer(out);
  writer.Float32(0.1F);
  writer.Float64(-0.0);
  writer.Float64(std::numeric_limits<double>::quiet_NaN());
  writer.Nil();
  writer.Boolean(false);
  writer.Boolean(true);
  // Byte appends the raw byte with no uint 8 code before it.
  writer.Byte(0xc1);
  EXPECT_EQ(Hex(out),
            "ca3dcccccd"
            "cb8000000000000000"
            "cb7ff8000000000000"
            "c0"
            "c2"
            "c3"
            "c1");
}

}  // namespace
}  // namespace wirepeek::testing

#include "walk/muted_scalar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "msgpack/message_pack_reader.h"
#include "walk/message_head.h"
#include "walk/muted_renderer.h"
#include "walk/typed_value.h"
#include "walk/value_walk.h"

namespace wirepeek::testing {
namespace {

using ByteVector = std::vector<std::uint8_t>;

// What the typed read of an update's value does with `bytes`: the bytes it
// takes, or -1 where it fails.
std::int64_t TypedRead(const ByteVector& bytes, std::uint8_t dataType) {
  MessagePackReader reader{Bytes(bytes)};
  MutedRenderer out;
  ValueWalk<MutedRenderer> values(out);
  TypedValue<MutedRenderer> typed(out, values);
  const MessageHead head{5, 0, dataType};
  try {
    if (!typed.WriteTypedValue(reader, head) || out.erred) return -1;
  } catch (const Exception&) {
    return -1;
  }
  return reader.Offset();
}

// For every scalar data type, every code, payloads of each fill and every
// length the frame may stop at: what the size says, the read does.
TEST(MutedScalar, AgreesWithTheTypedRead) {
  int sized = 0;
  int failing = 0;
  for (std::uint8_t dataType = 0; dataType <= 4; ++dataType) {
    for (int code = 0; code < 256; ++code) {
      for (const int fill : {0x00, 0x01, 0x7f, 0x80, 0xff}) {
        for (std::size_t length = 0; length <= 12; ++length) {
          ByteVector bytes(length, static_cast<std::uint8_t>(fill));
          if (length > 0) bytes[0] = static_cast<std::uint8_t>(code);
          const std::int64_t size = MutedScalar::TokenSize(Bytes(bytes), dataType);
          if (size == MutedScalar::kAsk) continue;
          SCOPED_TRACE("type " + std::to_string(dataType) + ", code " + std::to_string(code) + ", fill " +
                       std::to_string(fill) + ", length " + std::to_string(length));
          const std::int64_t read = TypedRead(bytes, dataType);
          if (size == MutedScalar::kFails) {
            ++failing;
            EXPECT_EQ(read, -1);
          } else {
            ++sized;
            EXPECT_EQ(read, size);
          }
        }
      }
    }
  }
  EXPECT_GT(sized, 0);
  EXPECT_GT(failing, 0);
}

// The forms encoders write are passed by size, not asked of the read.
TEST(MutedScalar, SizesTheUsualTokens) {
  const struct {
    std::uint8_t dataType;
    ByteVector bytes;
    std::int64_t size;
  } rows[] = {
      {0, {0xc3}, 1},
      {1, {0xcb, 0x3f, 0xf8, 0, 0, 0, 0, 0, 0}, 9},
      {2, {0xd2, 0, 0, 1, 0}, 5},
      {2, {0x05}, 1},
      {3, {0xca, 0x3f, 0xc0, 0, 0}, 5},
      {4, {0xa2, 'h', 'i'}, 3},
      {4, {0xd9, 1, 'x'}, 3},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(MutedScalar::TokenSize(Bytes(row.bytes), row.dataType), row.size) << int{row.bytes[0]};
  }
}

}  // namespace
}  // namespace wirepeek::testing

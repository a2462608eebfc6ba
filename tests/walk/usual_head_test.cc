#include "walk/usual_head.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "msgpack/message_pack_reader.h"
#include "walk/message_head.h"

namespace wirepeek::testing {
namespace {

using ByteVector = std::vector<std::uint8_t>;

// The integer tokens a head element may start with: every code once, with
// payloads that make each width's largest, smallest and sign-edge values.
std::vector<ByteVector> ElementTokens() {
  std::vector<ByteVector> tokens;
  for (int code = 0; code < 256; ++code) {
    for (const int fill : {0x00, 0x7f, 0x80, 0xff}) {
      ByteVector token(9, static_cast<std::uint8_t>(fill));
      token[0] = static_cast<std::uint8_t>(code);
      tokens.push_back(token);
    }
  }
  return tokens;
}

// What the general reads make of a head: its size and elements, or nothing.
bool GeneralHead(const ByteVector& bytes, MessageHead& head, std::int32_t& size) {
  MessagePackReader reader{Bytes(bytes)};
  std::int32_t count = 0;
  ReadFailure failure{};
  std::uint64_t ticks = 0;
  try {
    if (!reader.TryReadArrayHeader(count) || count != 4) return false;
    if (!reader.TryReadInt64(head.topicId, failure) || !reader.TryReadUInt64(ticks, failure) ||
        !reader.TryReadByte(head.dataType, failure)) {
      return false;
    }
  } catch (const Exception&) {
    return false;
  }
  head.timestamp = static_cast<std::int64_t>(ticks);
  size = reader.Offset();
  return true;
}

// Every head the one-go read takes, the general reads take too, with the
// same elements and size; and it takes the forms encoders write.
TEST(UsualHead, AgreesWithTheGeneralReads) {
  const std::vector<ByteVector> tokens = ElementTokens();
  int taken = 0;
  for (const ByteVector& topic : tokens) {
    for (const ByteVector& timestamp : {ByteVector{0xcf, 1, 2, 3, 4, 5, 6, 7, 8}, ByteVector{0x00}, topic}) {
      for (const int dataType : {0x00, 0x7f, 0x80, 0xcc, 0xff}) {
        ByteVector bytes = {0x94};
        bytes.insert(bytes.end(), topic.begin(), topic.end());
        bytes.insert(bytes.end(), timestamp.begin(), timestamp.end());
        bytes.push_back(static_cast<std::uint8_t>(dataType));
        bytes.resize(bytes.size() + UsualHead::kLongest, 0xc0);
        MessageHead fast{};
        const int size = UsualHead::Read(Bytes(bytes), fast);
        if (size == 0) continue;
        ++taken;
        MessageHead general{};
        std::int32_t generalSize = 0;
        ASSERT_TRUE(GeneralHead(bytes, general, generalSize)) << "code " << int{topic[0]};
        EXPECT_EQ(size, generalSize);
        EXPECT_EQ(fast.topicId, general.topicId);
        EXPECT_EQ(fast.timestamp, general.timestamp);
        EXPECT_EQ(fast.dataType, general.dataType);
      }
    }
  }
  EXPECT_GT(taken, 0);
  const struct {
    const char* name;
    ByteVector bytes;
  } usual[] = {
      {"fixint topic, uint 64 time", {0x94, 0x05, 0xcf, 0, 0, 0, 1, 2, 3, 4, 5, 0x01, 0xcb}},
      {"uint 16 topic", {0x94, 0xcd, 0x01, 0x00, 0xcf, 0, 0, 0, 1, 2, 3, 4, 5, 0x04, 0xa1}},
      {"RTT request", {0x94, 0xff, 0x00, 0x02, 0xcf}},
  };
  for (const auto& row : usual) {
    SCOPED_TRACE(row.name);
    ByteVector bytes = row.bytes;
    bytes.resize(bytes.size() + UsualHead::kLongest, 0);
    MessageHead head{};
    EXPECT_NE(UsualHead::Read(Bytes(bytes), head), 0);
  }
}

// Where the frame may end inside the head, only the general reads judge.
TEST(UsualHead, LeavesAShortRestToTheGeneralReads) {
  const ByteVector whole = {0x94, 0x05, 0x00, 0x01, 0xcb, 0x3f, 0xf8, 0, 0, 0, 0, 0, 0};
  for (std::size_t length = 0; length < UsualHead::kLongest; ++length) {
    ByteVector bytes = whole;
    bytes.resize(length, 0);
    MessageHead head{};
    EXPECT_EQ(UsualHead::Read(Bytes(bytes), head), 0) << length;
  }
}

}  // namespace
}  // namespace wirepeek::testing

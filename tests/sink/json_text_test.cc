#include "sink/json_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "sink/output_buffer.h"
#include "sink/output_device.h"
#include "testing/string_device.h"

namespace wirepeek::testing {
namespace {

struct Appended {
  std::string text;
  bool replaced;
};

// `bytes` as a string after `filler` bytes already in the buffer, which
// must come out unchanged before it.
Appended AppendAfter(std::string_view bytes, std::size_t filler) {
  StringDevice device;
  const auto storage = std::make_unique<OutputBuffer::Storage>();
  OutputBuffer buffer(device, *storage);
  const std::string fill(filler, '.');
  buffer.Append(fill);
  const bool replaced = JsonText::AppendString(bytes, buffer);
  buffer.Flush();
  EXPECT_EQ(device.Text().substr(0, filler), fill);
  return {device.Text().substr(filler), replaced};
}

struct Special {
  std::string_view bytes;
  std::string_view json;
  bool replaced;
};

// Each kind of character that is not copied as it is.
constexpr Special kSpecials[] = {
    {"\"", "\\\"", false},
    {"\\", "\\\\", false},
    {"\n", "\\n", false},
    {"\x01", "\\u0001", false},
    {"\x7f", "\\u007f", false},
    {"\xc2\x85", "\\u0085", false},
    {"\xc3\xa9", "\xc3\xa9", false},
    {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", false},
    {"\xff", "\xef\xbf\xbd", true},
    {"\xe2\x82", "\xef\xbf\xbd", true},
};

std::string Plain(std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

// The copy runs by blocks and by overlapping words, so every place in
// every short length, and after a block, is its own case.
TEST(JsonText, EachSpecialCharacterAtEveryPlace) {
  for (const Special& special : kSpecials) {
    for (std::size_t length = 0; length <= 40; ++length) {
      const std::string plain = Plain(length);
      for (std::size_t at = 0; at <= length; ++at) {
        const std::string bytes = plain.substr(0, at) + std::string(special.bytes) + plain.substr(at);
        const std::string json =
            '"' + plain.substr(0, at) + std::string(special.json) + plain.substr(at) + '"';
        const Appended appended = AppendAfter(bytes, 0);
        ASSERT_EQ(appended.text, json) << special.json << " at " << at << " of " << length;
        ASSERT_EQ(appended.replaced, special.replaced) << special.json;
      }
    }
  }
}

TEST(JsonText, RunsOfSpecialCharacters) {
  for (const Special& special : kSpecials) {
    for (std::size_t count = 1; count <= 40; ++count) {
      std::string bytes;
      std::string json = "\"";
      for (std::size_t i = 0; i < count; ++i) {
        bytes += special.bytes;
        json += special.json;
      }
      json += '"';
      ASSERT_EQ(AppendAfter(bytes, 0).text, json) << special.json << " x " << count;
    }
  }
}

// A string that meets the buffer's end at any byte, longer than the room
// checked at once, comes out the same as anywhere else.
TEST(JsonText, AStringAcrossTheBufferEnd) {
  std::string bytes;
  for (std::size_t i = 0; bytes.size() < 3000; ++i) {
    bytes += Plain(i % 37);
    bytes += kSpecials[i % std::size(kSpecials)].bytes;
  }
  const Appended alone = AppendAfter(bytes, 0);
  for (std::size_t left = 0; left <= 2 * bytes.size() + 16; left += left < 64 ? 1 : 13) {
    const Appended appended = AppendAfter(bytes, OutputBuffer::kCapacity - left);
    ASSERT_EQ(appended.text, alone.text) << left << " bytes left";
    ASSERT_TRUE(appended.replaced);
  }
}

}  // namespace
}  // namespace wirepeek::testing

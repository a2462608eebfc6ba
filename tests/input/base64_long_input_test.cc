#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "input/base64.h"

namespace wirepeek {
namespace {

using ByteVector = std::vector<std::uint8_t>;

// A character at a time, the plain way: the decoder must agree with it on
// long texts too, where it takes whole groups in one step.
std::optional<ByteVector> ReferenceDecode(const std::string& text) {
  constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  ByteVector out;
  std::uint32_t group = 0;
  int characters = 0;
  int pads = 0;
  bool closed = false;
  for (const char c : text) {
    if (c == '\t' || c == '\n' || c == '\r' || c == ' ') continue;
    if (closed) return std::nullopt;
    if (c == '=') {
      if (characters < 2) return std::nullopt;
      ++pads;
      group <<= 6;
    } else {
      const std::size_t value = kAlphabet.find(c);
      if (value == std::string_view::npos || pads > 0) return std::nullopt;
      group = (group << 6) | static_cast<std::uint32_t>(value);
    }
    if (++characters < 4) continue;
    for (int i = 0; i < 3 - pads; ++i) out.push_back(static_cast<std::uint8_t>(group >> (16 - 8 * i)));
    closed = pads > 0;
    group = 0;
    characters = 0;
  }
  if (characters != 0) return std::nullopt;
  return out;
}

std::optional<ByteVector> Decode(const std::string& text) {
  const ByteVector input(text.begin(), text.end());
  ByteVector destination((input.size() >> 2) * 3);
  const Base64DecodeResult result = DecodeBase64(input, destination);
  if (result.status != OperationStatus::Done) return std::nullopt;
  destination.resize(result.written);
  return destination;
}

// Long alphabet runs with one disturbance each at a varied place: whitespace
// inside or between groups, a pad, a stray character, or a second padded
// group; also texts that end in the middle of a group.
TEST(Base64LongInput, AgreesWithTheCharacterAtATimeDecoder) {
  constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::string kDisturbances[] = {
      " ", "\t\r\n", "=", "==", "Q==", "QQ==", "QUI=", "-", "\x80", "\v", ""};
  std::uint32_t state = 12345;
  int done = 0;
  for (int length = 0; length < 100; ++length) {
    std::string base;
    for (int i = 0; i < length; ++i) {
      state = state * 1103515245 + 12345;
      base += kAlphabet[(state >> 16) % 64];
    }
    for (const std::string& disturbance : kDisturbances) {
      for (std::size_t at = 0; at <= base.size(); at += 3) {
        const std::string text = base.substr(0, at) + disturbance + base.substr(at);
        SCOPED_TRACE("\"" + text + "\"");
        const std::optional<ByteVector> expected = ReferenceDecode(text);
        EXPECT_EQ(Decode(text), expected);
        done += expected.has_value() ? 1 : 0;
      }
    }
  }
  // Both outcomes were exercised, not only failures.
  EXPECT_GT(done, 1000);
}

// Every character at every place of a text long enough for two blocks of
// 32, one of 16 and a scalar tail, so that each place of each kind of block
// meets each byte value.
TEST(Base64LongInput, AgreesOnEveryCharacterAtEveryPlaceOfLongRuns) {
  constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string base;
  for (int i = 0; i < 100; ++i) base += kAlphabet[static_cast<std::size_t>(i * 37 + 5) % 64];
  for (std::size_t at = 0; at < base.size(); ++at) {
    for (int value = 0; value < 256; ++value) {
      std::string text = base;
      text[at] = static_cast<char>(value);
      SCOPED_TRACE(testing::Message() << "character " << value << " at " << at);
      ASSERT_EQ(Decode(text), ReferenceDecode(text));
    }
  }
}

}  // namespace
}  // namespace wirepeek

#include "encode/plain_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "encode/string_blocks.h"

namespace wirepeek::testing {
namespace {

// Whether a JSON string's plain run ends at `byte`.
bool EndsRun(unsigned char byte) { return byte == '"' || byte == '\\' || byte < 0x20 || byte >= 0x80; }

// Every byte value at every position of a block of plain text: the block's
// bits flag exactly the bytes that end a run.
TEST(StringBlocks, FlagEveryByteThatEndsARun) {
  if (!StringBlocks::kAvailable) GTEST_SKIP() << "no vector compares on this processor";
  for (unsigned byte = 0; byte < 256; ++byte) {
    for (std::size_t at = 0; at < 16; ++at) {
      std::string block(16, 'a');
      block[at] = static_cast<char>(byte);
      const unsigned expected = EndsRun(static_cast<unsigned char>(byte)) ? 1U << at : 0U;
      EXPECT_EQ(StringBlocks::Special(block.data()), expected) << "byte " << byte << " at " << at;
    }
  }
}

// The string's text by one byte at a time, as the scan must read it.
bool StringByBytes(std::string_view text, std::string_view& string) {
  std::size_t at = 0;
  while (at < text.size() && text[at] != '"') {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == '\\' || byte < 0x20) return false;
    if (byte < 0x80) {
      ++at;
      continue;
    }
    const Utf8::Step step = Utf8::Next(text.substr(at));
    if (!step.wellFormed) return false;
    at += step.length;
  }
  if (at == text.size()) return false;
  string = text.substr(0, at);
  return true;
}

// Strings shorter and longer than the blocks and words of the scan, with a
// byte that ends a plain run at every position, and the text's end at every
// distance after the string: the scan reads what a read of each byte reads.
TEST(PlainScan, StringsAcrossBlocksAsByteByByte) {
  const std::string_view specials[] = {
      "\"",       "\\",           std::string_view("\0", 1), "\x1f", "\x7f", "\x80", "\xc3",
      "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80",        " "};
  for (std::size_t length = 0; length <= 40; ++length) {
    for (std::size_t at = 0; at <= length; ++at) {
      for (const std::string_view special : specials) {
        for (std::size_t after = 0; after <= 18; ++after) {
          std::string text(length, 'a');
          if (at < length) text.replace(at, 1, special);
          // Every other one without its closing quote.
          if (after % 2 == 0) text += '"';
          text += std::string(after, 'b');
          std::string_view expected;
          const bool expectedRead = StringByBytes(text, expected);
          PlainScan scan(text);
          std::string_view read;
          ASSERT_EQ(scan.String(read), expectedRead) << text;
          if (expectedRead) {
            EXPECT_EQ(read, expected) << text;
            EXPECT_EQ(scan.At(), text.data() + expected.size() + 1) << text;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace wirepeek::testing

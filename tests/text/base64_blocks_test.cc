/*
 * Holds the block encoder to the encoder that works three bytes at a time, whose text is the
 * reference. One test calls the block encoder by itself and checks how far it got and what it left
 * untouched; the other checks that FormatBase64 gives the reference text for the whole input. The
 * generator's seed is fixed, so both tests see the same inputs.
 */
#include "text/base64_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "text/text_forms.h"

namespace wirepeek {
namespace {

std::string ByGroups(const std::vector<std::uint8_t>& bytes) {
  std::string text(4 * ((bytes.size() + 2) / 3), '?');
  const char* end = TextForms::FormatBase64ByGroups(text.data(), bytes);
  EXPECT_EQ(end, text.data() + text.size());
  return text;
}

// Every length to 64, so that each count of blocks meets each rest, and a
// run of every byte value, so that every digit comes out of the kernel.
std::vector<std::vector<std::uint8_t>> Inputs() {
  std::mt19937 random(23);
  std::vector<std::vector<std::uint8_t>> inputs;
  for (std::size_t size = 0; size <= 64; ++size) {
    std::vector<std::uint8_t>& bytes = inputs.emplace_back(size);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
  }
  std::vector<std::uint8_t>& all = inputs.emplace_back();
  for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<std::uint8_t>(byte));
  for (int byte = 255; byte >= 0; --byte) all.push_back(static_cast<std::uint8_t>(byte));
  return inputs;
}

TEST(Base64Blocks, WriteWhatTheGroupsOfThreeWrite) {
  for (const std::vector<std::uint8_t>& bytes : Inputs()) {
    const std::string expected = ByGroups(bytes);
    std::string text(expected.size() + 16, '?');
    const std::size_t done = Base64Blocks::Format(text.data(), bytes);
    if (!Base64Blocks::Available()) {
      EXPECT_EQ(done, 0U);
      continue;
    }
    // Whole blocks, up to 4 bytes before the end or closer.
    ASSERT_EQ(done % 12, 0U) << bytes.size();
    // A block takes 12 bytes and needs 4 more behind it: 16 bytes give done = 12, 15 give 0 and 28
    // give 24. The max lets inputs shorter than 4 bytes pass with done = 0.
    EXPECT_LE(done + 4, std::max<std::size_t>(bytes.size(), 4));
    EXPECT_GT(done + 16, bytes.size()) << bytes.size();
    EXPECT_EQ(text.substr(0, done / 3 * 4), expected.substr(0, done / 3 * 4)) << bytes.size();
    // The text is 16 characters longer than needed, so a write past the reported blocks shows up
    // as a lost '?'.
    EXPECT_EQ(text.substr(done / 3 * 4), std::string(text.size() - done / 3 * 4, '?')) << bytes.size();
  }
}

TEST(Base64Blocks, FormatBase64IsTheGroupsOfThree) {
  for (const std::vector<std::uint8_t>& bytes : Inputs()) {
    const std::string expected = ByGroups(bytes);
    std::string text(expected.size(), '?');
    const char* end = TextForms::FormatBase64(text.data(), bytes);
    EXPECT_EQ(end, text.data() + text.size());
    EXPECT_EQ(text, expected) << bytes.size();
  }
}

}  // namespace
}  // namespace wirepeek

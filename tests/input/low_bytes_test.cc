#include "input/low_bytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "testing/packet.h"

namespace wirepeek::testing {
namespace {

std::string Hex(const ByteVector& bytes) {
  std::string hex;
  for (const std::uint8_t byte : bytes) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02x ", byte);
    hex += digits;
  }
  return hex;
}

// Each row gives the UTF-16 code units that the text is; the bytes are
// their low bytes.
struct Row {
  std::string utf8;
  std::u16string utf16;
};

void ExpectLowBytes(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(Hex(ByteVector(row.utf8.begin(), row.utf8.end())));
    ByteVector expected;
    for (const char16_t unit : row.utf16) expected.push_back(static_cast<std::uint8_t>(unit));
    // One byte past the room the contract gives, to see it left alone.
    ByteVector bytes(row.utf8.size() + 1, 0xaa);
    const std::size_t written = LowBytesFromUtf8(row.utf8, bytes.data());
    EXPECT_EQ(bytes.back(), 0xaa);
    bytes.resize(written);
    EXPECT_EQ(Hex(bytes), Hex(expected));
  }
}

TEST(LowBytes, WellFormedUtf8) {
  ExpectLowBytes({
      {"", u""},
      {"QUJD \t", u"QUJD \t"},
      {"\x7f", u"\x7f"},
      {"\xc2\x80", u"\u0080"},
      {"\xc5\x81", u"\u0141"},
      {"\xdf\xbf", u"\u07ff"},
      {"\xe0\xa0\x80", u"\u0800"},
      {"\xe2\x80\x89", u"\u2009"},
      {"\xed\x9f\xbf", u"\ud7ff"},
      {"\xee\x80\x80", u"\ue000"},
      {"\xef\xbf\xbf", u"\uffff"},
      {"\xf0\x90\x80\x80", u"\xd800\xdc00"},
      {"\xf0\x9f\x98\x80", u"\xd83d\xde00"},
      {"\xf4\x8f\xbf\xbf", u"\xdbff\xdfff"},
      {"A\xc5\x81"
       "B",
       u"A\u0141B"},
  });
}

// One U+FFFD for each maximal ill-formed part; the byte that ends such a
// part begins what follows.
TEST(LowBytes, IllFormedUtf8BecomesReplacementCharacters) {
  ExpectLowBytes({
      // Overlong forms of SPACE and "A".
      {"\xc0\xa0", u"\ufffd\ufffd"},
      {"\xc1\x81", u"\ufffd\ufffd"},
      {"\xe0\x80\xa0", u"\ufffd\ufffd\ufffd"},
      {"\xe0\x9f\xbf", u"\ufffd\ufffd\ufffd"},
      {"\xf0\x80\x81\x81", u"\ufffd\ufffd\ufffd\ufffd"},
      {"\xf0\x8f\xbf\xbf", u"\ufffd\ufffd\ufffd\ufffd"},
      // Encoded surrogates.
      {"\xed\xa0\x80", u"\ufffd\ufffd\ufffd"},
      {"\xed\xbf\xbf", u"\ufffd\ufffd\ufffd"},
      // Above U+10FFFF.
      {"\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},
      {"\xf5\x80\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},
      {"\xf8\x88\x80\x80\x80", u"\ufffd\ufffd\ufffd\ufffd\ufffd"},
      {"\xfe\xff", u"\ufffd\ufffd"},
      // Truncated sequences.
      {"\xc5", u"\ufffd"},
      {"\xe2\x80", u"\ufffd"},
      {"\xf0\x9f\x98", u"\ufffd"},
      {"\xe2\x80"
       "A",
       u"\ufffd"
       "A"},
      {"\xf0\x9f\x98\xc5\x81", u"\ufffd\u0141"},
      {"\xc5"
       " ",
       u"\ufffd "},
      // Stray continuation bytes.
      {"\x80", u"\ufffd"},
      {"\xbf\xbf", u"\ufffd\ufffd"},
      {"A\x80"
       "B",
       u"A\ufffd"
       "B"},
  });
}

// Only the low 8 bits of each 16-bit character reach the Base64 decoder.
TEST(LowBytes, ProgramTakesTheLowByteOfEachCharacter) {
  const std::string expected = RunWithArgument("lAUAAMM=").Text();
  ASSERT_EQ(expected, "Packet update '5' at 00:00:00:\r\nTopic set to: True\r\n");
  // U+0141 counts as "A", U+2009 as TAB, and U+20441, two characters
  // D841 DC41, as "AA".
  EXPECT_EQ(RunWithArgument("l\xc5\x81U\xc5\x81\xc5\x81MM=").Text(), expected);
  EXPECT_EQ(RunWithArgument("lAUA\xe2\x80\x89"
                            "AMM=\xe2\x80\x89")
                .Text(),
            expected);
  EXPECT_EQ(RunWithArgument("lAU\xf0\xa0\x91\x81MM=").Text(), expected);
}

TEST(LowBytes, NoIllFormedSequenceStandsForTheCharacterItSpells) {
  const std::string invalid = "Error: Base64 decode returned InvalidData\r\n";
  const char* const kArguments[] = {
      "QUJ\xc4\x80",  // U+0100 gives byte 0
      "lAUA\xc0\xa0"
      "AMM=",  // overlong SPACE
      "lAUA\xe0\x80\xa0"
      "AMM=",                     // overlong SPACE, three bytes
      "l\xc1\x81UAAMM=",          // overlong "A"
      "l\xf0\x80\x81\x81UAAMM=",  // overlong "A", four bytes
      "lAUAAMM\xc0\xbd",          // overlong "="
  };
  for (const char* argument : kArguments) {
    SCOPED_TRACE(argument);
    EXPECT_EQ(RunWithArgument(argument).Text(), invalid);
  }
}

}  // namespace
}  // namespace wirepeek::testing

#include "input/base64.h"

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

// Decodes into a destination of 3 bytes per 4 input bytes, as the program
// sizes it, whitespace included.
Decoded Decode(std::string_view text) {
  const ByteVector input(text.begin(), text.end());
  ByteVector destination((input.size() >> 2) * 3);
  const Base64DecodeResult result = DecodeBase64(input, destination);
  EXPECT_LE(result.written, destination.size());
  destination.resize(result.written);
  return {result.status, destination};
}

struct Row {
  std::string text;
  ByteVector bytes;  // what a Done decode writes
};

void ExpectDone(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE("\"" + row.text + "\"");
    const Decoded decoded = Decode(row.text);
    EXPECT_EQ(decoded.status, OperationStatus::Done);
    EXPECT_EQ(decoded.bytes, row.bytes);
  }
}

void ExpectInvalid(const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    SCOPED_TRACE("\"" + text + "\"");
    EXPECT_EQ(Decode(text).status, OperationStatus::InvalidData);
  }
}

TEST(Base64, WholeGroupsAndPadding) {
  ExpectDone({
      {"QQ==", {0x41}},
      {"QUI=", {0x41, 0x42}},
      {"QUJD", {0x41, 0x42, 0x43}},
      {"QUJDQQ==", {0x41, 0x42, 0x43, 0x41}},
      {"QUJDRA==", {0x41, 0x42, 0x43, 0x44}},
      {"AZaz09+/", {0x01, 0x96, 0xb3, 0xd3, 0xdf, 0xbf}},
      {"////", {0xff, 0xff, 0xff}},
  });
}

// The bits of the last character that reach no byte need not be zero.
TEST(Base64, LeftoverBitsAreIgnored) {
  ExpectDone({
      {"AB==", {0x00}},
      {"AP==", {0x00}},
      {"QR==", {0x41}},
      {"QUK=", {0x41, 0x42}},
      {"QUL=", {0x41, 0x42}},
  });
}

TEST(Base64, EmptyAndWhitespaceOnlyAreDone) {
  ExpectDone({
      {"", {}},
      {" ", {}},
      {"\t\n\r ", {}},
      {"   \r\n\r\n\t", {}},
  });
}

TEST(Base64, TheFourWhitespaceBytesAreSkippedAnywhere) {
  ExpectDone({
      {"Q Q = =", {0x41}},
      {"QU\nJD", {0x41, 0x42, 0x43}},
      {"\tQUJD\r\n", {0x41, 0x42, 0x43}},
      {"QQ= =", {0x41}},
      {"QQ=\t\r\n=   ", {0x41}},
      {"Q\rU\tJ\nD QQ==", {0x41, 0x42, 0x43, 0x41}},
  });
}

TEST(Base64, InvalidData) {
  ExpectInvalid({
      "QQ",     "QUJ",  "QQ=",  "Q",       "QUJDQ",   "QQ==QQ==",  "QQ===",  "QUJD QQ==x",
      "A===",   "====", "=QUJ", "Q=Q=",    "QQ=A",    "QQ==\t=",   "QUJD\v", "QU\fJD",
      "\vQUJD", "-_AA", "QUJ.", "QUJ\x80", "QUJ\xff", "QU JD\x0b", "\f",     std::string("QU\0D", 4),
  });
}

// Every byte value as the last character of "AAA?": the alphabet gives its
// value in the third byte, "=" closes the group, anything else is invalid,
// whitespace included, since it leaves the group one character short.
TEST(Base64, EveryByteValue) {
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE("byte " + std::to_string(byte));
    int value = -1;
    if (byte >= 'A' && byte <= 'Z') value = byte - 'A';
    if (byte >= 'a' && byte <= 'z') value = byte - 'a' + 26;
    if (byte >= '0' && byte <= '9') value = byte - '0' + 52;
    if (byte == '+') value = 62;
    if (byte == '/') value = 63;
    const Decoded decoded = Decode(std::string("AAA") + static_cast<char>(byte));
    if (value >= 0) {
      EXPECT_EQ(decoded.status, OperationStatus::Done);
      EXPECT_EQ(decoded.bytes, (ByteVector{0x00, 0x00, static_cast<std::uint8_t>(value)}));
    } else if (byte == '=') {
      EXPECT_EQ(decoded.status, OperationStatus::Done);
      EXPECT_EQ(decoded.bytes, (ByteVector{0x00, 0x00}));
    } else {
      EXPECT_EQ(decoded.status, OperationStatus::InvalidData);
    }
  }
}

TEST(Base64, StatusNames) {
  EXPECT_EQ(NameOf(OperationStatus::Done), "Done");
  EXPECT_EQ(NameOf(OperationStatus::DestinationTooSmall), "DestinationTooSmall");
  EXPECT_EQ(NameOf(OperationStatus::NeedMoreData), "NeedMoreData");
  EXPECT_EQ(NameOf(OperationStatus::InvalidData), "InvalidData");
  EXPECT_EQ(static_cast<int>(OperationStatus::InvalidData), 3);
}

}  // namespace
}  // namespace wirepeek

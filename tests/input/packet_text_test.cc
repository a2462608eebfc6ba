/*
 * Runs packet texts through PacketDecoder and compares the console output with what the program
 * prints when the same text is its argument. RunDecoded is the shared path: decode the text, then
 * print either a status line or the contents of the frame. The texts in kTexts go through it
 * twice, once as Base64 with line ends around them and once as the hex digits of the frame they
 * decode to. The later tests cover the wording of failures, reuse of one decoder for several
 * texts, and which texts count as blank.
 */
#include "input/packet_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "testing/console_program.h"
#include "testing/packet.h"

namespace wirepeek::testing {
namespace {

// What the program prints for a packet text decoded by `decoder`.
RecordingConsole RunDecoded(PacketDecoder& decoder, std::string_view text) {
  RecordingConsole console;
  const PacketDecoder::Result result = decoder.Decode(text);
  // A refused text prints its status line and nothing else, so the frame is not read in that case.
  if (result.status != OperationStatus::Done) {
    ConsoleProgram::StatusLine({decoder.Encoding(), result.status}, console);
    return console;
  }
  MessagePackReader reader(result.frame);
  ConsoleProgram::ReadBytes(reader, console);
  return console;
}

std::string HexOf(std::string_view text) {
  std::string hex;
  for (const char c : text) {
    char digits[3];
    // Without the cast, a platform with signed char would widen 0x94 to a negative int, which %02x
    // prints as ffffff94, cut to "ff" by the three-byte buffer.
    std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(c));
    hex += digits;
  }
  return hex;
}

// Good, malformed and non-ASCII packet texts.
const std::vector<std::string> kTexts = {
    "lAUAAMM=",
    "lAUAAMOUBs4AmJaABKVoZWxsbw==",
    "lP8qAs8ABgokGCAiQA==",
    "lAfOATEtAAXEGoOlc3BlZWTKP8AAAKR0YWdzkqFhoWKib2vA",
    "lAUABsM=",
    "kwECAw==",
    "lAUA AMM=",
    "lAUA\r\nAMM=",
    "",
    " \t",
    "QQ",
    "lAUAAMM=QQ==",
    "QUJD\f",
    "lAUAAMM",
    "lAUA-_M=",
    "l\xc5\x81U\xc5\x81\xc5\x81MM=",           // U+0141 stands for "A"
    std::string("lAUA\xe2\x80\x89") + "AMM=",  // U+2009 for TAB
    "lAU\xf0\xa0\x91\x81MM=",                  // U+20441 for "AA"
    "lAUAAMM\xc0\xbd",                         // overlong "="
    "lAUAAM\xc5",                              // truncated sequence
    "\xef\xbb\xbflAUAAMM=",                    // a byte order mark is U+FEFF, byte 0xFF
};

// The property behind every input route: a text prints what the argument
// prints, also with a line end after it.
TEST(PacketText, PrintsWhatTheArgumentPrints) {
  PacketDecoder decoder(TextEncoding::Base64);
  for (const std::string& text : kTexts) {
    const std::vector<Piece> expected = RunWithArgument(text).Pieces();
    // Malformed texts take part too: their error line must not change when line ends are added.
    for (const std::string& variant : {text, text + "\n", text + "\r\n", "\n" + text + "\r\n\r\n"}) {
      SCOPED_TRACE("\"" + variant + "\"");
      EXPECT_EQ(RunDecoded(decoder, variant).Pieces(), expected);
    }
  }
}

TEST(PacketText, HexTextOfAFrameDecodesToTheFrame) {
  PacketDecoder base64(TextEncoding::Base64);
  PacketDecoder hex(TextEncoding::Hex);
  for (const std::string& text : kTexts) {
    const PacketDecoder::Result result = base64.Decode(text);
    // A text that Base64 refuses has no frame to write as hex.
    if (result.status != OperationStatus::Done) continue;
    // The length is passed because frames contain zero bytes: "lAUAAMM=" is 94 05 00 00 c3, which
    // a NUL-terminated copy would cut after two bytes.
    const std::string frame(reinterpret_cast<const char*>(result.frame.data()), result.frame.size());
    SCOPED_TRACE(text);
    const std::vector<Piece> expected = RunWithArgument(text).Pieces();
    EXPECT_EQ(RunDecoded(hex, HexOf(frame)).Pieces(), expected);
    EXPECT_EQ(RunDecoded(hex, HexOf(frame) + "\r\n").Pieces(), expected);
  }
}

TEST(PacketText, StatusLineNamesTheDecoder) {
  PacketDecoder base64(TextEncoding::Base64);
  PacketDecoder hex(TextEncoding::Hex);
  EXPECT_EQ(RunDecoded(base64, "QQ").Pieces(),
            (std::vector<Piece>{{std::nullopt, "Error: Base64 decode returned InvalidData\r\n"}}));
  // In order: an odd number of digits, Base64 text, a non-ASCII character, and a zero followed by
  // a letter that makes no prefix.
  for (const char* text : {"940", "lAUAAMM=", "94\xc5\x81", "0y94"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(RunDecoded(hex, text).Pieces(),
              (std::vector<Piece>{{std::nullopt, "Error: Hex decode returned InvalidData\r\n"}}));
  }
}

// A decoder that has held a long packet holds no trace of it in a short one.
TEST(PacketText, ADecoderServesManyTexts) {
  PacketDecoder decoder(TextEncoding::Base64);
  const std::string longText = EncodeBase64(ByteVector(3000, 0xc3));
  ASSERT_EQ(decoder.Decode(longText).frame.size(), 3000U);
  const PacketDecoder::Result shortOne = decoder.Decode("QUI=");
  EXPECT_EQ(ByteVector(shortOne.frame.begin(), shortOne.frame.end()), (ByteVector{0x41, 0x42}));
  // "QQ" lacks its padding and fails; the frame must then be empty, not the two bytes of the
  // decode before.
  EXPECT_TRUE(decoder.Decode("QQ").frame.empty());
  EXPECT_TRUE(decoder.Decode("l\xc5\x81").frame.empty());
  // Four times U+0141 is 8 bytes of UTF-8 but counts as the four characters "AAAA", so the frame
  // has 3 bytes, not the 6 that 8 characters would give.
  const PacketDecoder::Result wide = decoder.Decode("\xc5\x81\xc5\x81\xc5\x81\xc5\x81");
  EXPECT_EQ(ByteVector(wide.frame.begin(), wide.frame.end()), (ByteVector{0, 0, 0}));
}

TEST(PacketText, Blank) {
  for (const char* text : {"", " ", "\t\r\n ", "\r"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(IsBlank(text));
  }
  // Vertical tab and form feed are not blank, and neither is U+2009, although the Base64 route
  // takes its low byte for a TAB.
  for (const char* text : {"A", " \v", "\f", " x ", "\xe2\x80\x89"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(IsBlank(text));
  }
}

}  // namespace
}  // namespace wirepeek::testing

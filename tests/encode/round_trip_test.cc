// For every packet P, --json P read back by the encoder gives the JSON of P
// again (its messages before the first error), and a packet in the
// shortest forms gives back P itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/encode_json.h"
#include "testing/json_lines.h"

namespace wirepeek::testing {
namespace {

// Reads lower-case hex digits in pairs and skips spaces, even between the two digits of a byte.
// The digit count must be even, as a last single digit adds no byte.
std::string FromHex(std::string_view hex) {
  std::string bytes;
  // Holds the first digit of a pair, or -1 while none is waiting; 0 would not do, being a digit
  // itself.
  int high = -1;
  for (const char c : hex) {
    if (c == ' ') continue;
    const int digit = c <= '9' ? c - '0' : c - 'a' + 10;
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<char>(high * 16 + digit));
      high = -1;
    }
  }
  return bytes;
}

// In this file the pieces are hex text, so the count is one of pieces and not of characters: "91"
// repeated 9999 times stands for 9999 bytes.
std::string Repeated(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// A topic 7 update of a raw payload, its bin header in the shortest form.
std::string Raw(std::string_view payloadHex) {
  // The header needs the number of bytes, which the text's length does not give because of its
  // spaces.
  const std::size_t size = FromHex(payloadHex).size();
  const char* digits = "0123456789abcdef";
  std::string header = "94 07 00 05 ";
  // Up to 255 bytes c4 is followed by two digits of size, above that c5 by four. A payload of
  // 10,000 bytes is 0x2710 and gets c5 2710. Four digits reach to 65535, so a payload here must
  // not be longer.
  if (size <= 0xff) {
    header += "c4 ";
  } else {
    header += "c5 ";
    header += digits[size >> 12 & 15];
    header += digits[size >> 8 & 15];
  }
  // The low two digits are common to both headers; the longer one has its high two in place
  // already.
  header += digits[size >> 4 & 15];
  header += digits[size & 15];
  return header + " " + std::string(payloadHex);
}

// The JSON of `frame` before its first error, through the encoder and back.
void ExpectRoundTrip(const std::string& frame) {
  // The comparison is between JSON texts and not bytes, because a frame may use longer forms than
  // the encoder writes. What follows the first error is cut, as an error object encodes to nothing
  // and could not come back.
  const std::string json = JsonBeforeFirstError(RenderJson(AsBytes(frame)));
  const EncodedLines encoded = EncodeJsonLines(json);
  // Inside a helper ASSERT returns from the helper only, so the calling loop goes on to its next
  // frame.
  ASSERT_EQ(encoded.error, std::nullopt) << json;
  EXPECT_EQ(JsonBeforeFirstError(RenderJson(AsBytes(encoded.output))), json);
}

TEST(EncodeRoundTrip, EveryDecoderSeed) {
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(WIREPEEK_DECODER_CORPUS)) {
    // Binary mode keeps the bytes as they are on systems that would translate line ends.
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry.path().filename().string());
    ExpectRoundTrip(bytes);
    ++seeds;
  }
  // With no file in the directory the loop would check nothing and the test would pass.
  EXPECT_GT(seeds, 0);
}

// Frames in the shortest forms, floats at their code's width and float 64
// in raw payloads: the encoder gives back the same bytes.
TEST(EncodeRoundTrip, ShortestFormsComeBackByteForByte) {
  // The 9,999 arrays and the nil make 10,000 bytes, which also takes Raw through its longer
  // header.
  const std::string nested = Repeated("91", 9999) + "c0";  // 10,000 levels
  // The frame with a float32 next to a float64 holds one value twice, 0.1 rounded to float32, as
  // ca 3dcccccd and as cb 3fb99999a0000000, so the width must survive the JSON as well as the
  // number.
  const std::vector<std::pair<std::string, std::string>> frames = {
      {"boolean", "94 05 00 00 c3"},
      {"float64 -0.0", "94 05 00 01 cb 8000000000000000"},
      {"float64 NaN", "94 05 00 01 cb 7ff8000000000000"},
      {"float64 infinity", "94 05 00 01 cb 7ff0000000000000"},
      {"float64 1e308", "94 05 00 01 cb 7fe1ccf385ebc8a0"},
      {"float64 integral", "94 05 00 01 cb 4341c37937e08000"},
      {"int64 min", "94 05 00 02 d3 8000000000000000"},
      {"int64 max", "94 05 00 02 cf 7fffffffffffffff"},
      {"uint64 max as a timestamp", "94 05 cf ffffffffffffffff 02 00"},
      {"float32 0.1, which a float64 cannot shorten", "94 05 00 03 ca 3dcccccd"},
      {"float32 -infinity", "94 05 00 03 ca ff800000"},
      {"empty str", "94 05 00 04 a0"},
      {"str not UTF-8", "94 05 00 04 a3 61 ff c3"},
      {"str of 32 bytes", "94 05 00 04 d9 20" + Repeated("41", 32)},
      {"str of 256 bytes", "94 05 00 04 da 0100" + Repeated("41", 256)},
      {"raw map of every scalar",
       Raw("89 a1 61 c0 a1 62 c3 a1 63 7f a1 64 e0 a1 65 d0 df a1 66 cb 3ff8000000000000 a1 67 a0 a1 68 "
           "c4 01 ff a1 69 90")},
      {"raw integers at every width", Raw("9b cc 80 cd 0100 ce 00010000 cf 0000000100000000 d1 ff7f "
                                          "d2 ffff7fff d3 ffffffff7fffffff 7f cc ff d0 80 d1 8000")},
      {"raw float64 beyond float32", Raw("92 cb 7fe1ccf385ebc8a0 cb 3e4c4fb8ff4ab6e3")},
      {"raw map with a key not UTF-8 and an empty one", Raw("82 a1 80 c0 a0 c2")},
      {"raw array of 16", Raw("dc 0010" + Repeated("01", 16))},
      {"raw map of 16", Raw("de 0010" + Repeated("a1 61 02", 16))},
      {"raw of 10,000 levels", Raw(nested)},
      {"bool array", "94 05 00 10 92 c3 c2"},
      {"float64 array", "94 05 00 11 93 cb 3fb999999999999a cb 8000000000000000 cb 7ff8000000000000"},
      {"int array", "94 05 00 12 93 00 ff cf 7fffffffffffffff"},
      {"float32 array", "94 05 00 13 93 ca 3dcccccd ca 80000000 ca 4b800000"},
      {"float32 array with a float32 next to a float64", "94 05 00 13 92 ca 3dcccccd cb 3fb99999a0000000"},
      {"str array", "94 05 00 14 93 a0 a2 c3 a9 a3 4e 61 4e"},
      {"RTT request", "94 ff 00 02 00"},
      {"RTT response, float32 time", "94 ff 2a 03 ca 58c14400"},
      {"RTT response, raw time", "94 ff 01 05 c4 01 07"},
      {"many messages, large topics",
       "94 cd 0100 01 02 d3 8000000000000000 94 d0 80 02 02 00 94 cf 0000010000000000 00 00 c2"},
  };
  for (const auto& [name, hex] : frames) {
    SCOPED_TRACE(name);
    const std::string frame = FromHex(hex);
    ExpectRoundTrip(frame);
    const std::string json = RenderJson(AsBytes(frame));
    // The frame must decode without an error, or the JSON would not cover all of it and the byte
    // comparison below would mean little.
    ASSERT_EQ(JsonBeforeFirstError(json), json);
    // Stricter than the round trip above, which would accept other bytes that render to the same
    // JSON.
    EXPECT_EQ(EncodeJsonLines(json).output, frame);
  }
}

}  // namespace
}  // namespace wirepeek::testing

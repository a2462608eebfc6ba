/*
 * Hands JSON texts one at a time to CompareRoutes and expects an empty string back, which stands
 * for agreement between the two routes. The table holds no expected tokens or errors, so it pins
 * agreement only, and a new row needs no answer written beside it.
 */
#include "encode/json_tokens.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/encode_json.h"

namespace wirepeek::testing {
namespace {

using namespace std::string_literals;

// The flat scan takes the compact lines of --json and leaves the rest to the
// reader; on each line below both give the same tokens or the same error.
TEST(JsonTokens, TheFlatScanReadsWhatTheReaderReads) {
  // Rows with a NUL inside carry the s suffix, since a std::string made from a plain literal would
  // end at the NUL. Among the UTF-8 edges, ed 9f bf is U+D7FF, the last code point before the
  // surrogates, and ed a0 80 would be U+D800, which UTF-8 does not allow.
  const std::string lines[] = {
      R"({"line":1,"kind":"update","topic":-5,"timestamp":"00:00:00","ticks":0,"code":4,"type":"str","value":"é"})",
      R"({"kind":"update","value":true,"a":false,"b":null,"c":-0,"d":0.5,"e":-12.25,"f":123456789012345678901})",
      R"({})",
      R"({"":""})",
      R"({"a":"\"","b":"\u00e9"})",
      R"({"a":1e5})",
      R"({"a":1E-5,"b":-0.0})",
      R"({"a":[1],"b":{}})",
      R"( {"a":1})",
      R"({"a":1} )",
      R"({"a" :1})",
      R"({"a":1,})",
      R"({"a":01})",
      R"({"a":1.})",
      R"({"a":.5})",
      R"({"a":-})",
      R"({"a":tru})",
      R"({"a":truex})",
      R"({"a":nul})",
      R"({"a":"x)",
      R"({"a")",
      R"({"a":)",
      R"({"a":1)",
      R"({"a":1}x)",
      R"({"a":1}{})",
      "{\"a\":\"\x01\"}",
      "{\"a\":\"\x7f\"}",
      "{\"a\":\"\xff\"}",
      "{\"a\":\"0123456789\xc3\"}",
      "{\"a\":\"x\0\"}"s,
      "{\"a\":1}\0"s,
      "{\"\xc3\xa9\":\"\xe2\x82\xac and \xf0\x9f\x98\x80, longer than a word\xed\x9f\xbf\"}",
      "{\"a\":\"\xed\xa0\x80\"}",
      R"({"a":"0123456789abcdef\"0123"})",
      R"({"a":"0123456789abcdef\\"})",
      "{\"a\":1" + std::string(400, '0') + "}",
      "{\"a\":0." + std::string(400, '1') + "}",
      R"([1,2])",
      R"("x")",
      R"(7)",
      "",
      "{",
  };
  for (const std::string& line : lines) EXPECT_EQ(CompareRoutes(line), "");
}

}  // namespace
}  // namespace wirepeek::testing

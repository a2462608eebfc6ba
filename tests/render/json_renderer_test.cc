/*
 * Checks the JSON lines that come out of MessagePack frames put together by hand, byte for byte
 * where a table gives the text. Small builders make the tokens, the head of an update and the
 * matching start of its JSON; a case joins them and runs through ExpectJson, which compares the
 * text, parses it again and compares its errors with those of the text renderer. Other tests read
 * the output back with simdjson and compare bits or bytes, using random numbers from fixed seeds
 * so that a run can be repeated. The last ones share one renderer between two frames and render a
 * directory of seed files.
 */
#include "render/json_renderer.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include "msgpack/message_pack_reader.h"
#include "sink/json_sink.h"
#include "sink/output_buffer.h"
#include "sink/output_device.h"
#include "testing/frame_pieces.h"
#include "testing/json_lines.h"
#include "testing/string_device.h"
#include "walk/message_loop.h"

namespace wirepeek::testing {
namespace {

// Writes the type code and then the low bytes of the number, highest first, as MessagePack stores
// them: BigEndian(0xd9, 3, 1) gives d9 03. Higher bits are dropped without a check, so the caller
// picks a width that holds the value.
ByteVector BigEndian(std::uint8_t code, std::uint64_t bits, int bytes) {
  ByteVector out = {code};
  // For four bytes the shifts are 24, 16, 8 and 0. The index has to be signed, as the loop ends
  // when it reaches -1.
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  return out;
}
// Uses the nine-byte form for small values too, so the token's length does not depend on the
// value. An update with it is 4 + 9 = 13 bytes long, which is the offset that the date error below
// expects.
ByteVector Int64(std::int64_t value) { return BigEndian(0xd3, static_cast<std::uint64_t>(value), 8); }
// The bits are taken over as they are, so the sign of a zero and the payload of a NaN reach the
// frame.
ByteVector Float64(double value) { return BigEndian(0xcb, std::bit_cast<std::uint64_t>(value), 8); }
ByteVector Float32(float value) { return BigEndian(0xca, std::bit_cast<std::uint32_t>(value), 4); }
// The length has one byte, so the text may be at most 255 bytes long. A longer text needs a header
// with a wider length, as the read-back test for UTF-8 builds for itself.
ByteVector Str(std::string_view text) {
  ByteVector out = BigEndian(0xd9, text.size(), 1);
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

// The head of an update of topic 5 at 0 ticks, and its JSON.
ByteVector Update(std::uint8_t code) { return {0x94, 0x05, 0x00, code}; }
// Leaves the object open: the caller adds the value, the errors, the closing brace and the line
// end. An empty type leaves the member out, as the line for the invalid code 6 needs.
std::string UpdateJson(int code, std::string_view type) {
  std::string json =
      R"js({"kind":"update","topic":5,"timestamp":"00:00:00","ticks":0,"code":)js" + std::to_string(code);
  if (!type.empty()) json += R"js(,"type":")js" + std::string(type) + '"';
  return json;
}
const std::string kArrayUpdate = UpdateJson(16, "bool array");

// The name shows up in a failure's trace. The expected text is the whole output of the frame, with
// the line end of each object, so a surplus or missing line fails too.
struct JsonCase {
  std::string name;
  ByteVector frame;
  std::string expected;
};

// Every output line parses, and shows the errors that the text renderer prints.
void ExpectValidLines(Bytes frame, const std::string& json) {
  const ParsedLines parsed = ParseJsonLines(json);
  // Both helpers answer with a text that is empty on success, so comparing it with "" prints what
  // went wrong.
  EXPECT_EQ(parsed.failure, "");
  EXPECT_EQ(CompareErrors(TextErrors(frame), parsed.errors), "");
}

void ExpectJson(const JsonCase& test) {
  SCOPED_TRACE(test.name);
  const std::string json = RenderJson(test.frame);
  // A mismatch here does not end the function, so the parse and the errors are still checked and
  // reported for the same case.
  EXPECT_EQ(json, test.expected);
  ExpectValidLines(test.frame, json);
}

// The ticks are units of 100 ns: ce 00 98 96 80 holds 10000000, which is one second. A raw value
// is a bin whose bytes are MessagePack again, so 92 01 c0 inside it prints as [1,null]. NaN and
// the infinities become strings, since JSON has no numbers for them. The code names the type but
// does not force the value's shape: 7 under the float64 array code prints as a plain 7.
TEST(JsonRenderer, UpdatesOfEveryDataTypeCode) {
  const JsonCase cases[] = {
      {"boolean, one second",
       {0x94, 0x05, 0xce, 0x00, 0x98, 0x96, 0x80, 0x00, 0xc3},
       R"js({"kind":"update","topic":5,"timestamp":"00:00:01","ticks":10000000,"code":0,"type":"boolean","value":true})js"
       "\n"},
      {"float64", Concat({Update(1), Float64(1.5)}), UpdateJson(1, "float64") + ",\"value\":1.5}\n"},
      {"int", Concat({Update(2), Int64(INT64_MIN)}),
       UpdateJson(2, "int") + ",\"value\":-9223372036854775808}\n"},
      {"float32", Concat({Update(3), Float32(0.1F)}), UpdateJson(3, "float32") + ",\"value\":0.1}\n"},
      {"str with a quote and a line end", Concat({Update(4), {0xa3, 'a', '"', '\n'}}),
       UpdateJson(4, "str") + R"js(,"value":"a\"\n"})js" + "\n"},
      {"raw", Concat({Update(5), {0xc4, 0x03, 0x92, 0x01, 0xc0}}),
       UpdateJson(5, "raw") + ",\"value\":[1,null]}\n"},
      {"bool array", Concat({Update(16), {0x92, 0xc3, 0xc2}}), kArrayUpdate + ",\"value\":[true,false]}\n"},
      {"float64 array, at float64 width", Concat({Update(17), {0x92}, Float64(1e300), Float64(0.1)}),
       UpdateJson(17, "float64 array") + ",\"value\":[1E+300,0.1]}\n"},
      {"int array", Concat({Update(18), {0x93, 0x00, 0xff}, BigEndian(0xcf, INT64_MAX, 8)}),
       UpdateJson(18, "int array") + ",\"value\":[0,-1,9223372036854775807]}\n"},
      {"float32 array", Concat({Update(19), {0x93}, Float32(-0.0F), Float32(NAN), Float32(-INFINITY)}),
       UpdateJson(19, "float32 array") + ",\"value\":[-0.0,\"NaN\",\"-Infinity\"]}\n"},
      {"str array", Concat({Update(20), {0x92, 0xa0, 0xa2, 0xc3, 0xa9}}),
       UpdateJson(20, "str array") + ",\"value\":[\"\",\"\xc3\xa9\"]}\n"},
      {"any value under an array code", Concat({Update(17), {0x07}}),
       UpdateJson(17, "float64 array") + ",\"value\":7}\n"},
  };
  for (const JsonCase& test : cases) ExpectJson(test);
}

// Float tokens inside raw payloads and array values: each at the width it
// is stored in, and always in a float's form.
TEST(JsonRenderer, FloatTokensKeepTheirWidthAndAFloatsForm) {
  // The token is complete with its type code, so that it can be placed in an array or in a raw
  // payload unchanged.
  struct FloatCase {
    std::string name;
    ByteVector token;
    std::string expected;
  };
  // The same number gives different digits at each width: 0.1F prints as 0.1 from a float32, but
  // as 0.10000000149011612 once widened to a float64. Integral values get ".0" unless they have an
  // exponent, so a JSON reader that tells integers from floats still sees a float.
  const FloatCase cases[] = {
      {"float64 beyond the float32 range", Float64(1e308), "1E+308"},
      {"float64 below the float32 range", Float64(1e-50), "1E-50"},
      {"float64 with twelve digits", Float64(0.123456789012), "0.123456789012"},
      {"float64 of a float32's value", Float64(static_cast<double>(0.1F)), "0.10000000149011612"},
      {"float32 in its own shortest digits", Float32(0.1F), "0.1"},
      {"integral float64", Float64(1.0), "1.0"},
      {"integral float32", Float32(-250.0F), "-250.0"},
      {"integral float64 of 17 digits", Float64(1e16), "10000000000000000.0"},
      {"integral float64 in exponent form", Float64(1e20), "1E+20"},
      {"integral float32 in exponent form", Float32(1.7e15F), "1.7E+15"},
      {"negative zero, float64", Float64(-0.0), "-0.0"},
      {"zero, float32", Float32(0.0F), "0.0"},
      {"NaN, float64", Float64(std::numeric_limits<double>::quiet_NaN()), "\"NaN\""},
      {"infinity, float32", Float32(INFINITY), "\"Infinity\""},
      {"negative infinity, float64", Float64(-std::numeric_limits<double>::infinity()), "\"-Infinity\""},
  };
  for (const FloatCase& test : cases) {
    SCOPED_TRACE(test.name);
    // Each token is rendered twice, here as the one element of an array and below as the whole
    // content of a bin. Both must give the same digits. The bin's one-byte length is enough, as a
    // token has 5 or 9 bytes.
    ExpectJson({"array", Concat({Update(17), {0x91}, test.token}),
                UpdateJson(17, "float64 array") + ",\"value\":[" + test.expected + "]}\n"});
    ExpectJson({"raw payload",
                Concat({Update(5), {0xc4, static_cast<std::uint8_t>(test.token.size())}, test.token}),
                UpdateJson(5, "raw") + ",\"value\":" + test.expected + "}\n"});
  }
}

// Any float token in an array reads back as a float of the same bits.
TEST(JsonRenderer, FloatTokensReadBackAsFloatsOfTheSameBits) {
  std::mt19937_64 random(9);
  for (int i = 0; i < 5000; ++i) {
    // The shift varies the magnitude. Without a shift the sign bit can be set; from 12 on, sign
    // and exponent of the float64 are zero, which gives subnormal numbers. The float32 takes the
    // low 32 bits and so keeps its full range up to a shift of 32.
    const std::uint64_t pattern = random() >> (i % 64);
    const auto wide = std::bit_cast<double>(pattern);
    const auto narrow = std::bit_cast<float>(static_cast<std::uint32_t>(pattern));
    const std::string json = RenderJson(Concat({Update(17), {0x92}, Float64(wide), Float32(narrow)}));
    // The elements below point into the parser's memory, so the parser must outlive them.
    simdjson::dom::parser parser;
    simdjson::dom::element line;
    ASSERT_EQ(parser.parse(simdjson::padded_string(json)).get(line), simdjson::SUCCESS) << json;
    const simdjson::dom::array values = line["value"].get_array();
    const simdjson::dom::element first = values.at(0);
    const simdjson::dom::element second = values.at(1);
    // Values that are not finite are written as strings and have no bits to compare. Their line
    // has still been parsed by now.
    if (!std::isfinite(wide) || !std::isfinite(narrow)) continue;
    // A number without a point or an exponent would parse as an integer, so the type shows that
    // the float's form was kept.
    ASSERT_EQ(first.type(), simdjson::dom::element_type::DOUBLE) << json;
    ASSERT_EQ(second.type(), simdjson::dom::element_type::DOUBLE) << json;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(first.get_double().value()), pattern) << json;
    // The digits are the shortest for a float32. Parsed as a double they are not the exact value,
    // but narrowing must lead back to the same float32.
    ASSERT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(second.get_double().value())),
              static_cast<std::uint32_t>(pattern))
        << json;
  }
}

// The value counts microseconds since 1970, and the date shows it in milliseconds. Dividing
// truncates toward zero: -1000001 becomes -1000 ms, hence 23:59:59.000, where rounding down would
// give 23:59:58.999. Near 1.7e12 neighbouring float32 values lie 131072 apart, so the single
// precision quotient of 1.7e15F is 1700000038912 ms, 38.912 s later than in the float64 case. A
// raw payload has a value but no date.
TEST(JsonRenderer, RttMessagesCarryTheirValueAndDate) {
  const std::string request =
      R"js({"kind":"rtt request","topic":-1,"timestamp":"00:00:00","ticks":0,"code":)js";
  // 0x2a is 42 ticks of 100 ns, or 4.2 microseconds, which the timestamp shows with seven
  // decimals.
  const std::string response =
      R"js({"kind":"rtt response","topic":-1,"timestamp":"00:00:00.0000042","ticks":42,"code":)js";
  const JsonCase cases[] = {
      {"int request", Concat({{0x94, 0xff, 0x00, 0x02}, Int64(1700000000123456)}),
       request + R"js(2,"type":"int","value":1700000000123456,"date":"2023-11-14T22:13:20.123Z"})js"
                 "\n"},
      {"int, truncated toward zero", Concat({{0x94, 0xff, 0x00, 0x02}, Int64(-1000001)}),
       request + R"js(2,"type":"int","value":-1000001,"date":"1969-12-31T23:59:59.000Z"})js"
                 "\n"},
      {"float64 response", Concat({{0x94, 0xff, 0x2a, 0x01}, Float64(1.7e15)}),
       response + R"js(1,"type":"float64","value":1700000000000000,"date":"2023-11-14T22:13:20.000Z"})js"
                  "\n"},
      {"float32 response, divided in single precision", Concat({{0x94, 0xff, 0x2a, 0x03}, Float32(1.7e15F)}),
       response + R"js(3,"type":"float32","value":1.7E+15,"date":"2023-11-14T22:13:58.912Z"})js"
                  "\n"},
      {"raw payload",
       {0x94, 0xff, 0x00, 0x05, 0xc4, 0x01, 0x07},
       request + R"js(5,"type":"raw","value":7})js"
                 "\n"},
  };
  for (const JsonCase& test : cases) ExpectJson(test);
}

// The error goes into the object that its message has opened, which is then closed so that the
// line stays valid JSON. A value that was never begun has no "value" member; one that was begun
// keeps what was read up to the error.
TEST(JsonRenderer, FatalErrorsInAMessageEndItsObject) {
  const std::string request =
      R"js({"kind":"rtt request","topic":-1,"timestamp":"00:00:00","ticks":0,"code":)js";
  // The offsets tell how far reading got. An RTT string is read before it is refused, at 4 + 4 =
  // 8, while an array code is refused at 4, before its value. The date case is one millisecond
  // past the limit: 253402300800000000 / 1000 is 253402300800000. In the cut value, 93 announces
  // three elements; 1 is read and the second was begun, so it becomes null, and the third leaves
  // no trace.
  const JsonCase cases[] = {
      {"RTT boolean",
       {0x94, 0xff, 0x00, 0x00, 0xc2},
       request +
           R"js(0,"type":"boolean","errors":[{"message":"Expected RTT timestamp, got False","offset":5}]})js"
           "\n"},
      {"RTT string",
       {0x94, 0xff, 0x00, 0x04, 0xa3, 'a', 'b', 'c'},
       request +
           R"js(4,"type":"str","errors":[{"message":"Expected RTT timestamp, got 'abc'","offset":8}]})js"
           "\n"},
      {"RTT array code",
       {0x94, 0xff, 0x00, 0x11, 0x90},
       request +
           R"js(17,"type":"float64 array","errors":[{"message":"Expected RTT timestamp, got float64 array","offset":4}]})js"
           "\n"},
      {"RTT date out of range", Concat({{0x94, 0xff, 0x00, 0x02}, Int64(253402300800000000)}),
       request +
           R"js(2,"type":"int","errors":[{"message":"Valid values are between -62135596800000 and 253402300799999, inclusive. (Parameter 'milliseconds')","offset":13}]})js"
           "\n"},
      {"invalid data type", Concat({Update(6), {0x01}}),
       UpdateJson(6, "") + R"js(,"errors":[{"message":"Invalid data type '6'","offset":4}]})js"
                           "\n"},
      {"nil string", Concat({Update(4), {0xc0}}),
       UpdateJson(4, "str") +
           R"js(,"errors":[{"message":"Unexpected Nil while reading string","offset":4}]})js"
           "\n"},
      {"nil raw payload", Concat({Update(5), {0xc0}}),
       UpdateJson(5, "raw") +
           R"js(,"errors":[{"message":"Unexpected Nil while reading bin array","offset":4}]})js"
           "\n"},
      {"empty raw payload, at the main reader's offset", Concat({Update(5), {0xc4, 0x00}}),
       UpdateJson(5, "raw") +
           R"js(,"errors":[{"message":"Attempted to read past the end of the stream","offset":6}]})js"
           "\n"},
      {"a value cut short closes every open container, an element begun as null",
       Concat({Update(16), {0x91, 0x91, 0x81, 0xa1, 'k', 0x93, 0x01}}),
       kArrayUpdate +
           R"js(,"value":[[{"k":[1,null]}]],"errors":[{"message":"Attempted to read past the end of the stream","offset":11}]})js"
           "\n"},
      {"an integer key", Concat({Update(16), {0x82, 0xa1, 'k', 0x01, 0x01, 0x01}}),
       kArrayUpdate +
           R"js(,"value":{"k":1},"errors":[{"message":"Unexpected msgpack code 1 (positive fixint) encountered","offset":8}]})js"
           "\n"},
  };
  for (const JsonCase& test : cases) ExpectJson(test);
}

// Without a complete head there is no message object to hold the error, so it gets an object of
// its own: a frame cut after its topic prints no half-written update. The same goes for an error
// after a whole message, whose line is already closed.
TEST(JsonRenderer, ErrorsOutsideAMessageStandAlone) {
  const std::string first = UpdateJson(0, "boolean") + ",\"value\":true}\n";
  const JsonCase cases[] = {
      {"not an array",
       {0x01},
       R"js({"kind":"error","message":"Unexpected msgpack code 1 (positive fixint) encountered","offset":0})js"
       "\n"},
      {"three elements",
       {0x93, 0x01, 0x02, 0x03},
       R"js({"kind":"error","message":"Expected array of length 4, got 3","offset":1})js"
       "\n"},
      {"no timestamp",
       {0x94, 0x05},
       R"js({"kind":"error","message":"Attempted to read past the end of the stream","offset":2})js"
       "\n"},
      {"cut array header",
       {0xdc, 0x00},
       R"js({"kind":"error","message":"Unexpected Array","offset":0})js"
       "\n"},
      {"after a whole message",
       {0x94, 0x05, 0x00, 0x00, 0xc3, 0x01},
       first +
           R"js({"kind":"error","message":"Unexpected msgpack code 1 (positive fixint) encountered","offset":5})js"
           "\n"},
  };
  for (const JsonCase& test : cases) ExpectJson(test);
}

// These errors are added to the message's list and do not stop the walk, so one message can have
// two of them. Whether the next message is found depends on where the reader stands after the
// value.
TEST(JsonRenderer, WalkErrorsStayWithTheirMessageAndTheRunGoesOn) {
  const std::string next = UpdateJson(0, "boolean") + ",\"value\":true}\n";
  // A nil met as a key is not consumed. In the first case the array still lacks its third element
  // and takes the nil, so the next message follows. In the last case nothing takes it: the value
  // ends, the nil stands where a message should begin, and the update behind it is not rendered. A
  // raw value is read apart from the frame, so its cut header does not disturb the message after
  // it.
  const JsonCase cases[] = {
      {"a map cut at a nil key, whose nil the array then reads",
       Concat({Update(16), {0x93, 0x01, 0x81, 0xc0}, Update(0), {0xc3}}),
       kArrayUpdate +
           R"js(,"value":[1,{},null],"errors":[{"message":"Unexpected Nil while reading key","offset":7}]})js"
           "\n" +
           next},
      {"a cut container header as a whole raw value",
       Concat({Update(5), {0xc4, 0x02, 0xdc, 0x00}, Update(0), {0xc3}}),
       UpdateJson(5, "raw") +
           R"js(,"errors":[{"message":"Unexpected Array while reading array","offset":6}]})js"
           "\n" +
           next},
      {"a map value that cannot be read is null; the key read then fails on its header",
       Concat({Update(5), {0xc4, 0x05, 0x82, 0xa1, 'a', 0xde, 0x00}}),
       UpdateJson(5, "raw") +
           R"js(,"value":{"a":null},"errors":[{"message":"Unexpected Map while reading map","offset":9},{"message":"Unexpected msgpack code 222 (map 16) encountered","offset":11}]})js"
           "\n"},
      {"a map cut after an entry drops its comma",
       Concat({Update(16), {0x82, 0xa1, 'a', 0x01, 0xc0}, Update(0), {0xc3}}),
       kArrayUpdate +
           R"js(,"value":{"a":1},"errors":[{"message":"Unexpected Nil while reading key","offset":8}]})js"
           "\n" +
           R"js({"kind":"error","message":"Unexpected msgpack code 192 (nil) encountered","offset":8})js"
           "\n"},
  };
  for (const JsonCase& test : cases) ExpectJson(test);
}

TEST(JsonRenderer, ValuesOfEveryKind) {
  // The bins cover zero to three bytes, and so each amount of base64 padding, and also reach the
  // characters + and /. An unknown token is not consumed: both elements of the array show the same
  // byte at offset 5, and then it fails once more as the start of a message. The escapes end at
  // U+009F, so U+00A0 is written as its own bytes, and a slash is not escaped.
  const JsonCase cases[] = {
      {"nested containers, duplicate keys kept in order",
       Concat({Update(16), {0x83, 0xa1, 'a', 0x91, 0x80, 0xa1, 'b', 0x81, 0xa0, 0x90, 0xa1, 'a', 0xc0}}),
       kArrayUpdate + R"js(,"value":{"a":[{}],"b":{"":[]},"a":null}})js"
                      "\n"},
      {"bin of each length",
       Concat({Update(16),
               {0x94, 0xc4, 0x00, 0xc4, 0x01, 0xfb, 0xc5, 0x00, 0x02, 0xff, 0xbf, 0xc4, 0x03, 0x00, 0x01,
                0x02}}),
       kArrayUpdate + R"js(,"value":[{"bin":""},{"bin":"+w=="},{"bin":"/78="},{"bin":"AAEC"}]})js"
                      "\n"},
      {"an unknown token, which the walk meets again for each element", Concat({Update(16), {0x92, 0xc1}}),
       kArrayUpdate +
           R"js(,"value":[{"unknown":193,"format":"(never used)"},{"unknown":193,"format":"(never used)"}]})js"
           "\n" +
           R"js({"kind":"error","message":"Unexpected msgpack code 193 ((never used)) encountered","offset":5})js"
           "\n"},
      {"an extension token", Concat({Update(16), {0xd4, 0x01, 0x02}}),
       kArrayUpdate +
           R"js(,"value":{"unknown":212,"format":"fixext 1"}})js"
           "\n" +
           R"js({"kind":"error","message":"Unexpected msgpack code 212 (fixext 1) encountered","offset":4})js"
           "\n"},
      {"escapes of quote, backslash and controls; DEL and C1 controls too",
       Concat({Update(20), {0x91}, Str("\"\\/\b\f\n\r\t\x01\x1f\x7f\xc2\x80\xc2\x9f\xc2\xa0~")}),
       UpdateJson(20, "str array") + R"js(,"value":["\"\\/\b\f\n\r\t\u0001\u001f\u007f\u0080\u009f)js"
                                     "\xc2\xa0~\"]}\n"},
      {"a key is escaped as a string is", Concat({Update(16), {0x81, 0xa2, '"', 0x01, 0x01}}),
       kArrayUpdate + R"js(,"value":{"\"\u0001":1}})js"
                      "\n"},
  };
  for (const JsonCase& test : cases) ExpectJson(test);
}

// The bytes kept are those of the whole string in base64, not just the bad ones, so a reader can
// restore the original. They are listed in the order in which the strings appear, keys included.
// An error message that quotes such a byte is treated in the same way.
TEST(JsonRenderer, IllFormedUtf8IsReplacedAndItsBytesKept) {
  const JsonCase cases[] = {
      {"a lone byte", Concat({Update(4), {0xa3, 'a', 0xff, 'b'}}),
       UpdateJson(4, "str") + ",\"value\":\"a\xef\xbf\xbd"
                              "b\",\"invalid_utf8\":[\"Yf9i\"]}\n"},
      {"a key and a value, in order", Concat({Update(16), {0x81, 0xa1, 0x80, 0xa2, 0xe2, 0x82}}),
       kArrayUpdate +
           ",\"value\":{\"\xef\xbf\xbd\":\"\xef\xbf\xbd\"},\"invalid_utf8\":[\"gA==\",\"4oI=\"]}\n"},
      {"a message of packet bytes",
       {0x94, 0xff, 0x00, 0x04, 0xa1, 0xe9},
       R"js({"kind":"rtt request","topic":-1,"timestamp":"00:00:00","ticks":0,"code":4,"type":"str","errors":[{"message":"Expected RTT timestamp, got ')js"
       "\xef\xbf\xbd'\",\"offset\":6}],\"invalid_utf8\":[\"RXhwZWN0ZWQgUlRUIHRpbWVzdGFtcCwgZ290ICfpJw==\"]}"
       "\n"},
  };
  for (const JsonCase& test : cases) ExpectJson(test);
}

// Each maximal ill-formed subsequence becomes one U+FFFD; a well-formed
// sequence stays as it is.
TEST(JsonRenderer, ReplacesEachMaximalIllFormedSubsequence) {
  // One replacement covers the bytes that could still have begun a valid sequence. After e2, 82 is
  // allowed, so e2 82 before z counts once. After e0, 80 is not allowed, so e0 80 af counts three
  // times. The views end at the first zero byte of their literal, so a case cannot contain one.
  const struct {
    std::string_view bytes;
    std::string_view text;
  } cases[] = {
      {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},                                  // overlong lead
      {"\xe0\x80\xaf", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},                  // overlong three-byte form
      {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},                  // a surrogate
      {"\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // above U+10FFFF
      {"\xe2\x82z", "\xef\xbf\xbdz"},    // a truncated sequence is one
      {"\xf0\x9f\x98", "\xef\xbf\xbd"},  // also at the end
      {"\xf0\x9f\x98\x80\xe2\x82\xac\xc3\xa9", "\xf0\x9f\x98\x80\xe2\x82\xac\xc3\xa9"},
      {"\xef\xbf\xbd", "\xef\xbf\xbd"},  // U+FFFD itself is kept, not flagged
  };
  for (const auto& c : cases) {
    const ByteVector frame = Concat({Update(4), Str(c.bytes)});
    const std::string json = RenderJson(frame);
    SCOPED_TRACE(json);
    ExpectValidLines(frame, json);
    simdjson::dom::parser parser;
    simdjson::dom::element line;
    ASSERT_EQ(parser.parse(simdjson::padded_string(json)).get(line), simdjson::SUCCESS);
    std::string_view text;
    ASSERT_EQ(line["value"].get(text), simdjson::SUCCESS);
    EXPECT_EQ(text, c.text);
    // Equal bytes mean that nothing was replaced. This is also what sets a U+FFFD in the input
    // apart from one put in by the renderer.
    const bool wellFormed = c.bytes == c.text;
    // Looking up a member that is missing gives an error, so this checks both ways: the member is
    // there for ill-formed text and absent for well-formed text.
    EXPECT_EQ(line["invalid_utf8"].error() == simdjson::SUCCESS, !wellFormed);
  }
}

// Every character once, as a value and as a key: a parser reads the bytes back.
TEST(JsonRenderer, ValidUtf8ReadsBackAsTheSameBytes) {
  std::string all;
  // Takes each character below 0x800 and then one in 97. As 97 is odd, the last six bits still run
  // through all their values.
  for (char32_t c = 0; c < 0x110000; c += (c < 0x800 ? 1 : 97)) {
    // Surrogates have no UTF-8 form and would count as ill-formed.
    if (c >= 0xd800 && c < 0xe000) continue;
    if (c < 0x80) {
      all += static_cast<char>(c);
    } else if (c < 0x800) {
      // U+00E9 gives c3 a9: 0xe9 >> 6 is 3, and its low six bits are 0x29. The shift binds tighter
      // than the bitwise or.
      all += {static_cast<char>(0xc0 | c >> 6), static_cast<char>(0x80 | (c & 0x3f))};
    } else if (c < 0x10000) {
      // U+20AC gives e2 82 ac, with 4, 6 and 6 bits from the top down.
      all += {static_cast<char>(0xe0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3f)),
              static_cast<char>(0x80 | (c & 0x3f))};
    } else {
      // U+1F600 gives f0 9f 98 80, with 3, 6, 6 and 6 bits.
      all += {static_cast<char>(0xf0 | c >> 18), static_cast<char>(0x80 | (c >> 12 & 0x3f)),
              static_cast<char>(0x80 | (c >> 6 & 0x3f)), static_cast<char>(0x80 | (c & 0x3f))};
    }
  }
  // A map of one entry with the text as its key. The text is far longer than the 255 bytes that
  // Str can state, hence the header with a four-byte length.
  ByteVector frame = Concat({Update(16), {0x81}, BigEndian(0xdb, all.size(), 4)});
  frame.insert(frame.end(), all.begin(), all.end());
  const ByteVector value = Concat({BigEndian(0xdb, all.size(), 4)});
  frame.insert(frame.end(), value.begin(), value.end());
  frame.insert(frame.end(), all.begin(), all.end());
  const std::string json = RenderJson(frame);
  ExpectValidLines(frame, json);
  simdjson::dom::parser parser;
  simdjson::dom::object map;
  ASSERT_EQ(parser.parse(simdjson::padded_string(json))["value"].get(map), simdjson::SUCCESS);
  for (const auto [key, text] : map) {
    EXPECT_EQ(key, all);
    EXPECT_EQ(text.get_string().value(), all);
  }
  // The text itself cannot contain this name, as its characters stand in ascending order, so a
  // match would be the member.
  EXPECT_EQ(json.find("invalid_utf8"), std::string::npos);
}

// Reads a member as a double and turns the three strings for values that are not finite back into
// those values. Another string is recorded as a failure, and the conversion at the end then
// throws, as it has no number to give.
double ParsedNumber(const std::string& json, std::string_view key) {
  simdjson::dom::parser parser;
  simdjson::dom::element line;
  EXPECT_EQ(parser.parse(simdjson::padded_string(json)).get(line), simdjson::SUCCESS) << json;
  simdjson::dom::element number = line[key];
  std::string_view special;
  if (number.get(special) == simdjson::SUCCESS) {
    if (special == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (special == "Infinity") return std::numeric_limits<double>::infinity();
    if (special == "-Infinity") return -std::numeric_limits<double>::infinity();
    ADD_FAILURE() << "not a number: " << json;
  }
  return number.get_double().value();
}

TEST(JsonRenderer, NumbersReadBackAsTheSameBits) {
  std::mt19937_64 random(5);
  // The edges come first: both zeros, both infinities, the smallest subnormal, the largest finite
  // and the smallest normal float64. Each pattern is used three times: as a float64, with its low
  // half as a float32, and as a signed integer.
  std::vector<std::uint64_t> bits = {0, 0x8000000000000000, 0x7ff0000000000000, 0xfff0000000000000,
                                     1, 0x7fefffffffffffff, 0x0010000000000000};
  for (int i = 0; i < 20000; ++i) bits.push_back(random());
  for (const std::uint64_t pattern : bits) {
    const auto value = std::bit_cast<double>(pattern);
    const std::string json = RenderJson(Concat({Update(1), Float64(value)}));
    const double back = ParsedNumber(json, "value");
    // The output says just "NaN", so sign and payload are lost and cannot be compared.
    if (std::isnan(value)) {
      EXPECT_TRUE(std::isnan(back)) << json;
    } else {
      // Comparing bits tells -0.0 from 0.0, which == would take as equal.
      ASSERT_EQ(std::bit_cast<std::uint64_t>(back), pattern) << json;
    }
    const auto single = std::bit_cast<float>(static_cast<std::uint32_t>(pattern));
    const std::string singleJson = RenderJson(Concat({Update(3), Float32(single)}));
    const auto singleBack = static_cast<float>(ParsedNumber(singleJson, "value"));
    if (std::isnan(single)) {
      EXPECT_TRUE(std::isnan(singleBack)) << singleJson;
    } else {
      ASSERT_EQ(std::bit_cast<std::uint32_t>(singleBack), std::bit_cast<std::uint32_t>(single)) << singleJson;
    }
    const auto integer = static_cast<std::int64_t>(pattern);
    const std::string intJson = RenderJson(Concat({Update(2), Int64(integer)}));
    simdjson::dom::parser parser;
    // Read as an integer, because a double holds 53 significant bits and would hide an error in
    // the last digits.
    ASSERT_EQ(parser.parse(simdjson::padded_string(intJson))["value"].get_int64().value(), integer)
        << intJson;
  }
}

std::string Repeated(std::string_view piece, std::size_t count) {
  std::string text;
  text.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

// About as deep as the largest packet nests: valid JSON, also when cut off.
// (The text form of such a value grows with the square of its depth, so its
// errors are stated here rather than compared.)
TEST(JsonRenderer, DeepNestingIsValid) {
  constexpr std::size_t kDepth = 98000;
  ByteVector arrays = Update(16);
  // Each 0x91 holds one element, the next array, and the empty array closes the chain. That makes
  // kDepth + 1 pairs of brackets.
  arrays.insert(arrays.end(), kDepth, 0x91);
  arrays.push_back(0x90);
  const std::string nested = RenderJson(arrays);
  EXPECT_EQ(nested,
            kArrayUpdate + ",\"value\":" + Repeated("[", kDepth + 1) + Repeated("]", kDepth + 1) + "}\n");
  EXPECT_EQ(ParseJsonLines(nested).failure, "");

  ByteVector maps = Update(16);
  // Each pair of bytes opens a map of one entry with an empty key. The last key has no value, so
  // it gets null before the maps are closed, and the error stands at the frame's end: 4 + 2 *
  // 98000 = 196004.
  for (std::size_t i = 0; i < kDepth; ++i) maps.insert(maps.end(), {0x81, 0xa0});
  const std::string cut = RenderJson(maps);
  EXPECT_EQ(cut, kArrayUpdate + ",\"value\":" + Repeated("{\"\":", kDepth) + "null" + Repeated("}", kDepth) +
                     R"js(,"errors":[{"message":"Attempted to read past the end of the stream","offset":)js" +
                     std::to_string(maps.size()) + "}]}\n");
  EXPECT_EQ(ParseJsonLines(cut).failure, "");
}

TEST(JsonRenderer, ALineNumberComesFirstInEveryObject) {
  // A boolean update of five bytes and a stray 01, so that the number is checked on a message
  // object and on an error object.
  const ByteVector frame = {0x94, 0x05, 0x00, 0x00, 0xc3, 0x01};
  EXPECT_EQ(
      RenderJson(frame, 12),
      R"js({"line":12,"kind":"update","topic":5,"timestamp":"00:00:00","ticks":0,"code":0,"type":"boolean","value":true})js"
      "\n"
      R"js({"line":12,"kind":"error","message":"Unexpected msgpack code 1 (positive fixint) encountered","offset":5})js"
      "\n");
}

// A renderer that ran a frame cut short starts the next one clean.
TEST(JsonRenderer, NothingCarriesOverToTheNextFrame) {
  // Each object here is built on the one before it, so they must be declared in this order and go
  // away in reverse.
  StringDevice device;
  const auto storage = std::make_unique<OutputBuffer::Storage>();
  OutputBuffer buffer(device, *storage);
  JsonSink sink(buffer);
  JsonRenderer<JsonSink> renderer(sink);
  // Leaves a lot behind in the renderer: nested containers, a bin and a string that is not
  // well-formed UTF-8, whose bytes are kept for the end of the line. If they were not reset, they
  // would appear in the second line.
  const ByteVector cut = Concat({Update(16), {0x92, 0x81, 0xa1, 'a', 0xc4, 0x01, 0xff, 0xa1, 0xe9}});
  const ByteVector whole = Concat({Update(16), {0x91, 0x01}});
  for (const ByteVector& frame : {cut, whole}) {
    // Each frame gets a new reader, while the renderer is shared. With parentheses instead of
    // braces this line would declare a function.
    MessagePackReader reader{Bytes(frame)};
    MessageLoop<JsonRenderer<JsonSink>>(renderer).ReadBytes(reader);
  }
  // Text may still be in the buffer, so it is flushed before the device is read.
  buffer.Flush();
  EXPECT_EQ(device.Text(), RenderJson(cut) + RenderJson(whole));
  // Pins the second line to fixed text as well, so the comparison above cannot pass with two
  // equally wrong results.
  EXPECT_EQ(RenderJson(whole), kArrayUpdate + ",\"value\":[1]}\n");
}

// The fuzz seeds cover every road through the walk.
TEST(JsonRenderer, EveryDecoderSeedGivesValidLinesWithTheTextErrors) {
  int seeds = 0;
  // The order of a directory's entries is not specified, so the trace names the file that failed.
  for (const auto& entry : std::filesystem::directory_iterator(WIREPEEK_DECODER_CORPUS)) {
    std::ifstream file(entry.path(), std::ios::binary);
    // The extra parentheses keep this from being read as a function declaration.
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry.path().filename().string());
    ExpectValidLines(AsBytes(bytes), RenderJson(AsBytes(bytes)));
    ++seeds;
  }
  // An empty directory would otherwise pass without a single check.
  EXPECT_GT(seeds, 0);
}

}  // namespace
}  // namespace wirepeek::testing

/*
 * Feeds hand-built MessagePack frames to ExpectPrints and compares the coloured pieces they print,
 * one test for each way a data type code can treat its value. A frame is an array of four
 * elements: topic, timestamp, data type code, then the value at offset 4 when the code takes one
 * byte. The helpers build the first three, Concat adds the value, and Joined puts the expected
 * header in front of the value, error line or date. Some cases append a second message; whether
 * its text is expected shows if the walk goes on after the first or stops there.
 */
#include <gtest/gtest.h>

#include "testing/frame_pieces.h"

namespace wirepeek::testing {
namespace {

using C = ConsoleColor;

// Message heads, each followed by the value at offset 4.
ByteVector Update(std::uint8_t dataType) { return {0x94, 0x05, 0x00, dataType}; }
// 0xff is the one-byte integer -1, the topic that marks an RTT message, and timestamp 0 makes it a
// request.
ByteVector Request(std::uint8_t dataType) { return {0x94, 0xff, 0x00, dataType}; }
// The same topic with a timestamp other than 0 is a response. The timestamp 1 comes back as the
// suffix 00:00:00.0000001, so it counts units of 100 nanoseconds.
ByteVector Response(std::uint8_t dataType) { return {0x94, 0xff, 0x01, dataType}; }

// Must match the bytes of Update(): topic 5, timestamp 0.
const Pieces kUpdate = UpdateHeader("5", "00:00:00");
// What kNextMessageBytes prints. Seeing it after a case proves that the reader stood exactly
// behind the first message, since a wrong position would decode other bytes.
const Pieces kNextMessage =
    Joined({UpdateHeader("6", "00:00:00"), TopicSet(C::DarkYellow, "False"), LineEnd()});
// Topic 6, timestamp 0, code 0 and the value false. A case that appends these bytes without
// expecting kNextMessage asserts that the walk has stopped.
const ByteVector kNextMessageBytes = {0x94, 0x06, 0x00, 0x00, 0xc2};
// Both bounds are milliseconds since 1970: the first one of year 1 and the last one of year 9999.
const char kDateRange[] =
    "Valid values are between -62135596800000 and 253402300799999, inclusive. (Parameter 'milliseconds')";

TEST(TypedValue, UpdatesPrintEachScalarCode) {
  // Codes 1 and 3 differ in precision, not in the tokens they take: code 1 widens a float 32, so
  // the nearest single to 0.1 shows as 0.10000000149011612, while code 3 narrows a float 64 and
  // prints 0.1. Both take integers, and code 2 takes an unsigned token that fits a signed 64-bit
  // integer. Strings are printed byte for byte without decoding or escaping; the expected one is
  // built with its length because it holds a zero byte. An empty string has no green piece.
  const FrameCase cases[] = {
      {"0, true", Concat({Update(0), {0xc3}}), Joined({kUpdate, TopicSet(C::DarkYellow, "True"), LineEnd()})},
      {"0, false", Concat({Update(0), {0xc2}}),
       Joined({kUpdate, TopicSet(C::DarkYellow, "False"), LineEnd()})},
      {"1, float 64", Concat({Update(1), {0xcb, 0x3f, 0xf8, 0, 0, 0, 0, 0, 0}}),
       Joined({kUpdate, TopicSet(C::DarkCyan, "1.5"), LineEnd()})},
      {"1, float 64 in 17 digits",
       Concat({Update(1), {0xcb, 0x43, 0x76, 0x34, 0x57, 0x85, 0xd8, 0xa0, 0x00}}),
       Joined({kUpdate, TopicSet(C::DarkCyan, "1E+17"), LineEnd()})},
      {"1, float 32 widened exactly", Concat({Update(1), {0xca, 0x3d, 0xcc, 0xcc, 0xcd}}),
       Joined({kUpdate, TopicSet(C::DarkCyan, "0.10000000149011612"), LineEnd()})},
      {"1, an integer", Concat({Update(1), {0x05}}),
       Joined({kUpdate, TopicSet(C::DarkCyan, "5"), LineEnd()})},
      {"2, int 64", Concat({Update(2), {0xd3, 0x80, 0, 0, 0, 0, 0, 0, 0}}),
       Joined({kUpdate, TopicSet(C::DarkCyan, "-9223372036854775808"), LineEnd()})},
      {"2, uint 64 below 2^63", Concat({Update(2), {0xcf, 0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}}),
       Joined({kUpdate, TopicSet(C::DarkCyan, "9223372036854775807"), LineEnd()})},
      {"3, float 32", Concat({Update(3), {0xca, 0x3e, 0xaa, 0xaa, 0xab}}),
       Joined({kUpdate, TopicSet(C::DarkCyan, "0.33333334"), LineEnd()})},
      {"3, float 64 narrowed", Concat({Update(3), {0xcb, 0x3f, 0xb9, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9a}}),
       Joined({kUpdate, TopicSet(C::DarkCyan, "0.1"), LineEnd()})},
      {"3, an integer", Concat({Update(3), {0xd0, 0xff}}),
       Joined({kUpdate, TopicSet(C::DarkCyan, "-1"), LineEnd()})},
      {"4, a string", Concat({Update(4), {0xa3, 0x61, 0x62, 0x63}}),
       Joined({kUpdate,
               {{C::DarkGray, "Topic set to: \""}, {C::Green, "abc"}, {C::DarkGray, "\""}},
               LineEnd()})},
      {"4, the empty string", Concat({Update(4), {0xa0}}),
       Joined({kUpdate, {{C::DarkGray, "Topic set to: \"\""}}, LineEnd()})},
      {"4, bytes as characters", Concat({Update(4), {0xd9, 0x04, 0xe9, 0x00, 0x0a, 0x22}}),
       Joined({kUpdate,
               {{C::DarkGray, "Topic set to: \""}, {C::Green, std::string("\xe9\0\n\"", 4)}},
               {{C::DarkGray, "\""}},
               LineEnd()})},
  };
  for (const FrameCase& test : cases) ExpectPrints(test);
}

// The number given to ErrorLine is the offset where the reader stands after the failure, so these
// cases also fix how much each read consumes. A refused token or a cut header leaves it at 4, the
// start of the value. Once a string's header is read, it stays behind that header: 5 after the
// one-byte 0xa5, and 9 after the five bytes of a str 32.
TEST(TypedValue, ScalarCodesReportAValueTheirReadRefuses) {
  const FrameCase cases[] = {
      // A boolean read consumes the byte it refuses.
      {"0, nil", Concat({Update(0), {0xc0}}),
       Joined({kUpdate, ErrorLine("Unexpected msgpack code 192 (nil) encountered", 5)})},
      {"0, missing", Update(0),
       Joined({kUpdate, ErrorLine("Attempted to read past the end of the stream", 4)})},
      {"1, a string", Concat({Update(1), {0xa1, 0x61}}),
       Joined({kUpdate, ErrorLine("Unexpected msgpack code 161 (fixstr) encountered", 4)})},
      {"1, cut float 64", Concat({Update(1), {0xcb, 0x3f, 0xf8}}),
       Joined({kUpdate, ErrorLine("Attempted to read past the end of the stream", 4)})},
      {"2, 2^63", Concat({Update(2), {0xcf, 0x80, 0, 0, 0, 0, 0, 0, 0}}),
       Joined({kUpdate, ErrorLine("Arithmetic operation resulted in an overflow", 4)})},
      {"2, a float", Concat({Update(2), {0xca, 0, 0, 0, 0}}),
       Joined({kUpdate, ErrorLine("Unexpected msgpack code 202 (float 32) encountered", 4)})},
      {"3, true", Concat({Update(3), {0xc3}}),
       Joined({kUpdate, ErrorLine("Unexpected msgpack code 195 (true) encountered", 4)})},
      {"4, nil", Concat({Update(4), {0xc0}}),
       Joined({kUpdate, ErrorLine("Unexpected Nil while reading string", 4)})},
      {"4, a binary", Concat({Update(4), {0xc4, 0x01, 0x00}}),
       Joined({kUpdate, ErrorLine("Unexpected msgpack code 196 (bin 8) encountered", 4)})},
      {"4, str 8 cut after its code", Concat({Update(4), {0xd9}}),
       Joined({kUpdate, ErrorLine("Attempted to read past the end of the stream", 4)})},
      {"4, fewer bytes than its length", Concat({Update(4), {0xa5, 0x61, 0x62}}),
       Joined({kUpdate, ErrorLine("Attempted to read past the end of the stream", 5)})},
      {"4, str 32 of 2^31 bytes", Concat({Update(4), {0xdb, 0x80, 0x00, 0x00, 0x00}}),
       Joined({kUpdate, ErrorLine("Arithmetic operation resulted in an overflow", 9)})},
  };
  for (const FrameCase& test : cases) ExpectPrints(test);
}

// Codes 16 to 20 hand whatever value stands there to the generic printer.
TEST(TypedValue, UpdatesPrintArrayCodesWithTheGenericPrinter) {
  // The code is not checked against the value: 17 prints an empty map and 18 prints null. Unlike
  // the scalar codes, these print no "Topic set to" label. Inside an array, each element starts on
  // a new line indented by one space.
  const FrameCase cases[] = {
      {"16, an integer", Concat({Update(16), {0x05}}), Joined({kUpdate, {{C::DarkCyan, "5"}}, LineEnd()})},
      {"17, an empty map", Concat({Update(17), {0x80}}), Joined({kUpdate, {{C::DarkGray, "{}"}}, LineEnd()})},
      {"18, nil", Concat({Update(18), {0xc0}}), Joined({kUpdate, {{C::DarkRed, "null"}}, LineEnd()})},
      {"19, a string", Concat({Update(19), {0xa2, 0x61, 0x62}}),
       Joined({kUpdate, {{C::DarkGray, "\""}, {C::Green, "ab"}, {C::DarkGray, "\""}}, LineEnd()})},
      {"20, an array", Concat({Update(20), {0x91, 0xc3}}),
       Joined({kUpdate,
               {{C::DarkGray, "["},
                {C::White, "\r\n "},
                {C::DarkYellow, "True"},
                {C::White, "\r\n"},
                {C::DarkGray, "]"}},
               LineEnd()})},
      {"17, value missing", Update(17),
       Joined({kUpdate, ErrorLine("Attempted to read past the end of the stream", 4)})},
  };
  for (const FrameCase& test : cases) ExpectPrints(test);
}

// The codes lie at the edges of the valid ranges 0 to 5 and 16 to 20, and at the edges of the
// one-byte and two-byte integer forms. The header is expected before the error, so it is printed
// although the code turns out to be invalid.
TEST(TypedValue, InvalidCodesStopAfterTheHeaderOfEitherKind) {
  const struct {
    // The encoded code element: one byte up to 127, and 0xcc with a second byte from 128 on.
    ByteVector code;
    const char* text;
  } codes[] = {
      {{0x06}, "6"},   {{0x0f}, "15"},        {{0x15}, "21"},
      {{0x7f}, "127"}, {{0xcc, 0x80}, "128"}, {{0xcc, 0xff}, "255"},
  };
  for (const auto& code : codes) {
    // The value starts after the code, which may take two bytes.
    const int value = 3 + static_cast<int>(code.code.size());
    // The value is left unread, so the offset is its start: 3 + 1 = 4 for 0x06, and 3 + 2 = 5 for
    // 0xcc 0x80.
    const Pieces error = ErrorLine("Invalid data type '" + std::string(code.text) + "'", value);
    // The message that follows is not expected in the output, because an invalid code ends the
    // walk.
    ExpectPrints({std::string("update ") + code.text,
                  Concat({{0x94, 0x05, 0x00}, code.code, {0xc3}, kNextMessageBytes}),
                  Joined({kUpdate, error})});
    ExpectPrints({std::string("request ") + code.text, Concat({{0x94, 0xff, 0x00}, code.code, {0xc3}}),
                  Joined({RttRequestHeader(), error})});
    // No RttSuffix is expected although the timestamp is 1: this error ends the message before its
    // suffix.
    ExpectPrints({std::string("response ") + code.text, Concat({{0x94, 0xff, 0x01}, code.code, {0xc3}}),
                  Joined({RttResponseHeader(), error})});
  }
}

// Codes 0 and 4 read their value first and quote it, so the offset lies behind it: 4 + 1 + 3 = 8
// for "abc". Codes 16 to 20 are refused by the code alone, which leaves the offset at 4 and takes
// the array's name from the code; 17 says float64 although its element is an integer.
TEST(TypedValue, RttMessagesRefuseValuesThatAreNoTime) {
  // Holds a zero byte, so it is an array whose length comes from sizeof less the terminator; as a
  // plain C string it would end at that zero. The quoted part has 19 bytes, the length in the
  // header 0xb3, which puts the offset at 4 + 1 + 19 = 24. It is quoted in full.
  static const char kLongString[] = "Expected RTT timestamp, got '\xe9\0ABCDEFGHIJKLMNOPQ'";
  const FrameCase cases[] = {
      {"0, true", Concat({Request(0), {0xc3}}),
       Joined({RttRequestHeader(), ErrorLine("Expected RTT timestamp, got True", 5)})},
      {"0, false", Concat({Response(0), {0xc2}}),
       Joined({RttResponseHeader(), ErrorLine("Expected RTT timestamp, got False", 5)})},
      {"4, abc", Concat({Request(4), {0xa3, 0x61, 0x62, 0x63}}),
       Joined({RttRequestHeader(), ErrorLine("Expected RTT timestamp, got 'abc'", 8)})},
      {"4, the empty string", Concat({Response(4), {0xa0}}),
       Joined({RttResponseHeader(), ErrorLine("Expected RTT timestamp, got ''", 5)})},
      {"4, bytes as characters, longer than 16",
       Concat({Request(4), {0xb3, 0xe9, 0x00, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47,
                            0x48, 0x49, 0x4a, 0x4b, 0x4c, 0x4d, 0x4e, 0x4f, 0x50, 0x51}}),
       Joined({RttRequestHeader(), ErrorLine(std::string(kLongString, sizeof kLongString - 1), 24)})},
      {"4, nil", Concat({Request(4), {0xc0}}),
       Joined({RttRequestHeader(), ErrorLine("Unexpected Nil while reading string", 4)})},
      {"16", Concat({Request(16), {0x91, 0xc3}}),
       Joined({RttRequestHeader(), ErrorLine("Expected RTT timestamp, got bool array", 4)})},
      {"17", Concat({Response(17), {0x91, 0x01}}),
       Joined({RttResponseHeader(), ErrorLine("Expected RTT timestamp, got float64 array", 4)})},
      {"18", Concat({Request(18), {0x91, 0x01}}),
       Joined({RttRequestHeader(), ErrorLine("Expected RTT timestamp, got int array", 4)})},
      {"19", Concat({Request(19), {0x91, 0x01}}),
       Joined({RttRequestHeader(), ErrorLine("Expected RTT timestamp, got float32 array", 4)})},
      {"20", Concat({Request(20), {0x91, 0xa0}}),
       Joined({RttRequestHeader(), ErrorLine("Expected RTT timestamp, got str array", 4)})},
      {"2, a read failure takes the update's road", Concat({Request(2), {0xcf, 0x80, 0, 0, 0, 0, 0, 0, 0}}),
       Joined({RttRequestHeader(), ErrorLine("Arithmetic operation resulted in an overflow", 4)})},
  };
  for (const FrameCase& test : cases) ExpectPrints(test);
}

// Microseconds become whole milliseconds by each code's own arithmetic; the
// date shows whole seconds, earlier for a negative fraction.
TEST(TypedValue, RttMessagesPrintTheirTimeAsADate) {
  // Worked examples: -1000001 / 1000 truncates to -1000 ms, which is 23:59:59, while rounding down
  // would give -1001 ms and 23:59:58. The float 32 near 1.7e15 is really 1699999998017536, so
  // dividing in double gives second 18. Dividing in single rounds the quotient to a multiple of
  // 131072 ms, here 1700000038912, and gives second 58. The year 1 case is -62135596800000999, the
  // lowest integer that still truncates to the lower bound, and the year 9999 case is
  // 253402300799999999, the highest within the upper bound.
  const struct {
    const char* name;
    std::uint8_t code;
    ByteVector value;
    const char* date;
  } cases[] = {
      {"int 1700000000123456",
       2,
       {0xd3, 0x00, 0x06, 0x0a, 0x24, 0x18, 0x20, 0x22, 0x40},
       "11/14/2023 22:13:20 +00:00"},
      {"int 0", 2, {0x00}, "01/01/1970 00:00:00 +00:00"},
      {"int -999 truncates to 0 ms", 2, {0xd1, 0xfc, 0x19}, "01/01/1970 00:00:00 +00:00"},
      {"int -1000 is -1 ms", 2, {0xd1, 0xfc, 0x18}, "12/31/1969 23:59:59 +00:00"},
      {"int -1000001 truncates toward zero", 2, {0xd2, 0xff, 0xf0, 0xbd, 0xbf}, "12/31/1969 23:59:59 +00:00"},
      {"int, first millisecond of year 1",
       2,
       {0xd3, 0xff, 0x23, 0x40, 0x01, 0x00, 0xd4, 0x3c, 0x19},
       "01/01/0001 00:00:00 +00:00"},
      {"int, last millisecond of year 9999",
       2,
       {0xd3, 0x03, 0x84, 0x44, 0x0c, 0xcc, 0x73, 0x5f, 0xff},
       "12/31/9999 23:59:59 +00:00"},
      {"float 64 1700000000123456",
       1,
       {0xcb, 0x43, 0x18, 0x28, 0x90, 0x60, 0x80, 0x89, 0x00},
       "11/14/2023 22:13:20 +00:00"},
      {"float 64 -1000000.5 truncates toward zero",
       1,
       {0xcb, 0xc1, 0x2e, 0x84, 0x81, 0x00, 0x00, 0x00, 0x00},
       "12/31/1969 23:59:59 +00:00"},
      {"float 32 1.7e15 under code 1 divides in double",
       1,
       {0xca, 0x58, 0xc1, 0x44, 0x83},
       "11/14/2023 22:13:18 +00:00"},
      {"float 32 1.7e15 under code 3 divides in single",
       3,
       {0xca, 0x58, 0xc1, 0x44, 0x83},
       "11/14/2023 22:13:58 +00:00"},
      {"float 32 -1000000.5 truncates toward zero",
       3,
       {0xca, 0xc9, 0x74, 0x24, 0x08},
       "12/31/1969 23:59:59 +00:00"},
      {"an integer under code 3", 3, {0x00}, "01/01/1970 00:00:00 +00:00"},
  };
  for (const auto& test : cases) {
    // A request ends after its date; only responses carry a suffix.
    ExpectPrints({std::string("request, ") + test.name, Concat({Request(test.code), test.value}),
                  Joined({RttRequestHeader(), RttDate(test.date), LineEnd()})});
  }
  // Written out in bytes because Response() fixes the timestamp at 1. Here 0x2a is 42 units of 100
  // nanoseconds, hence the suffix 0.0000042 seconds.
  ExpectPrints({"response with timestamp 42",
                {0x94, 0xff, 0x2a, 0x02, 0xd3, 0x00, 0x06, 0x0a, 0x24, 0x18, 0x20, 0x22, 0x40},
                Joined({RttResponseHeader(), RttDate("11/14/2023 22:13:20 +00:00"),
                        RttSuffix("00:00:00.0000042"), LineEnd()})});
}

TEST(TypedValue, RttTimesOutsideYears1To9999FailTheDateRange) {
  // The first two values lie one microsecond outside the extremes that still print as dates:
  // -62135596800001000 and 253402300800000000. NaN, the infinities and floats too large for 64
  // bits must end in the same range error, not in an overflow error or some wrapped date.
  const struct {
    const char* name;
    std::uint8_t code;
    ByteVector value;
  } cases[] = {
      {"int, a millisecond before year 1", 2, {0xd3, 0xff, 0x23, 0x40, 0x01, 0x00, 0xd4, 0x3c, 0x18}},
      {"int, year 10000", 2, {0xd3, 0x03, 0x84, 0x44, 0x0c, 0xcc, 0x73, 0x60, 0x00}},
      {"int -2^63", 2, {0xd3, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {"int 2^63-1", 2, {0xcf, 0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
      {"float 64 NaN", 1, {0xcb, 0x7f, 0xf8, 0, 0, 0, 0, 0, 0}},
      {"float 64 infinity", 1, {0xcb, 0x7f, 0xf0, 0, 0, 0, 0, 0, 0}},
      {"float 64 -infinity", 1, {0xcb, 0xff, 0xf0, 0, 0, 0, 0, 0, 0}},
      {"float 64 beyond 64 bits", 1, {0xcb, 0x7e, 0x37, 0xe4, 0x3c, 0x88, 0x00, 0x75, 0x9c}},
      {"float 32 NaN", 3, {0xca, 0x7f, 0xc0, 0x00, 0x00}},
      {"float 32 infinity", 3, {0xca, 0x7f, 0x80, 0x00, 0x00}},
      {"float 32 beyond 64 bits", 3, {0xca, 0x7f, 0x61, 0xb1, 0xe6}},
  };
  for (const auto& test : cases) {
    // The failure comes after the whole value has been read.
    const int after = 4 + static_cast<int>(test.value.size());
    // Unlike a refused read, the value is consumed here: a float 32 takes five bytes, so the
    // offset is 4 + 5 = 9. The message behind it must not be printed.
    ExpectPrints({std::string("request, ") + test.name,
                  Concat({Request(test.code), test.value, kNextMessageBytes}),
                  Joined({RttRequestHeader(), ErrorLine(kDateRange, after)})});
    ExpectPrints({std::string("response, ") + test.name, Concat({Response(test.code), test.value}),
                  Joined({RttResponseHeader(), ErrorLine(kDateRange, after)})});
  }
}

// Code 5 reads a length header, hands the payload to the generic printer for one value, and
// continues behind the whole payload. For the payload 01 02 only 1 is printed, yet the next
// message still decodes. A string header serves as well: 0xa3 opens three bytes, the first of
// which, 0x61, prints as 97. RTT messages print such a payload as a value instead of a date, and a
// response keeps its suffix.
TEST(TypedValue, RawPayloadsPrintTheirFirstValue) {
  const FrameCase cases[] = {
      {"update", Concat({Update(5), {0xc4, 0x01, 0x07}}), Joined({kUpdate, {{C::DarkCyan, "7"}}, LineEnd()})},
      {"RTT request", Concat({Request(5), {0xc4, 0x01, 0x07}}),
       Joined({RttRequestHeader(), {{C::DarkCyan, "7"}}, LineEnd()})},
      {"RTT response", Concat({Response(5), {0xc4, 0x01, 0x07}}),
       Joined({RttResponseHeader(), {{C::DarkCyan, "7"}}, RttSuffix("00:00:00.0000001"), LineEnd()})},
      {"bin 16", Concat({Update(5), {0xc5, 0x00, 0x01, 0xc3}}),
       Joined({kUpdate, {{C::DarkYellow, "True"}}, LineEnd()})},
      {"two values, only the first printed", Concat({Update(5), {0xc4, 0x02, 0x01, 0x02}, kNextMessageBytes}),
       Joined({kUpdate, {{C::DarkCyan, "1"}}, LineEnd(), kNextMessage})},
      {"a string header as the payload's header",
       Concat({Update(5), {0xa3, 0x61, 0x62, 0x63}, kNextMessageBytes}),
       Joined({kUpdate, {{C::DarkCyan, "97"}}, LineEnd(), kNextMessage})},
      {"a binary inside the payload is not decoded again",
       Concat({Update(5), {0xc4, 0x04, 0xc4, 0x02, 0xab, 0xcd}}),
       Joined({kUpdate, {{C::DarkYellow, "ABCD"}}, LineEnd()})},
      {"an array holding a binary",
       Concat({Update(5), {0xc4, 0x06, 0x92, 0xc4, 0x01, 0x94, 0xc4, 0x00}, kNextMessageBytes}),
       Joined({kUpdate,
               {{C::DarkGray, "["},
                {C::White, "\r\n "},
                {C::DarkYellow, "94"},
                {C::DarkGray, ","},
                {C::White, "\r\n "},
                {C::White, "\r\n"},
                {C::DarkGray, "]"}},
               LineEnd(),
               kNextMessage})},
      {"an unknown token stays in the payload", Concat({Update(5), {0xc4, 0x01, 0xc1}, kNextMessageBytes}),
       Joined({kUpdate, {{C::DarkGray, "<unknown>\r\n"}}, LineEnd(), kNextMessage})},
  };
  for (const FrameCase& test : cases) ExpectPrints(test);
}

// The payload's own reader names offsets inside the payload; a failure
// raised there is reported at the main reader, which stands past the payload.
TEST(TypedValue, RawPayloadErrorsNameTheRightOffset) {
  // With a two-byte header the payload starts at offset 6. An error the printer reports itself
  // names the token at fault, such as the nil key at 6 + 1 = 7, and the walk goes on with the line
  // end and the next message. A raised failure ends the walk and names the payload's end: three
  // bytes give 6 + 3 = 9, even though the integer key stands at 7. Pieces printed before either
  // kind of failure stay in the output.
  const FrameCase cases[] = {
      {"printer error: cut array header at offset 6",
       Concat({Update(5), {0xc4, 0x02, 0xdc, 0x00}, kNextMessageBytes}),
       Joined({kUpdate, ErrorLine("Unexpected Array while reading array", 6), LineEnd(), kNextMessage})},
      {"printer error: nil key at offset 7",
       Concat({Update(5), {0xc4, 0x03, 0x81, 0xc0, 0x01}, kNextMessageBytes}),
       Joined({kUpdate,
               {{C::DarkGray, "{"}, {C::White, "\r\n"}},
               ErrorLine("Unexpected Nil while reading key", 7),
               LineEnd(),
               kNextMessage})},
      // The response's suffix still follows, after the error line.
      {"printer error in an RTT response", Concat({Response(5), {0xc4, 0x02, 0xdc, 0x00}, kNextMessageBytes}),
       Joined({RttResponseHeader(), ErrorLine("Unexpected Array while reading array", 6),
               RttSuffix("00:00:00.0000001"), LineEnd(), kNextMessage})},
      {"raised: integer key", Concat({Update(5), {0xc4, 0x03, 0x81, 0x01, 0x01}, kNextMessageBytes}),
       Joined({kUpdate,
               {{C::DarkGray, "{"}, {C::White, "\r\n"}},
               ErrorLine("Unexpected msgpack code 1 (positive fixint) encountered", 9)})},
      {"raised: the payload ends inside an array",
       Concat({Update(5), {0xc4, 0x02, 0x92, 0x01}, kNextMessageBytes}),
       Joined({kUpdate,
               {{C::DarkGray, "["},
                {C::White, "\r\n "},
                {C::DarkCyan, "1"},
                {C::DarkGray, ","},
                {C::White, "\r\n "}},
               ErrorLine("Attempted to read past the end of the stream", 8)})},
      {"raised: the payload ends inside a bin header",
       Concat({Update(5), {0xc4, 0x02, 0xc5, 0x00}, kNextMessageBytes}),
       Joined({kUpdate, ErrorLine("Attempted to read past the end of the stream", 8)})},
      {"raised: empty payload", Concat({Update(5), {0xc4, 0x00}, kNextMessageBytes}),
       Joined({kUpdate, ErrorLine("Attempted to read past the end of the stream", 6)})},
      {"raised: empty payload of an RTT response", Concat({Response(5), {0xc4, 0x00}}),
       Joined({RttResponseHeader(), ErrorLine("Attempted to read past the end of the stream", 6)})},
  };
  for (const FrameCase& test : cases) ExpectPrints(test);
}

TEST(TypedValue, RawPayloadsReportAValueThatIsNoBinary) {
  // A token that is no binary or string, or a cut header, leaves the offset at 4. Once the header
  // is read, a length beyond the frame is reported behind it: 4 + 5 = 9 for bin 32. Its length of
  // 2^32 - 1 gives the end-of-stream error, unlike the 2^31 bytes of a str 32 under code 4, which
  // overflow.
  const FrameCase cases[] = {
      {"nil, the last byte", Concat({Update(5), {0xc0}}),
       Joined({kUpdate, ErrorLine("Unexpected Nil while reading bin array", 4)})},
      {"nil stops the loop", Concat({Update(5), {0xc0}, kNextMessageBytes}),
       Joined({kUpdate, ErrorLine("Unexpected Nil while reading bin array", 4)})},
      {"nil for an RTT request", Concat({Request(5), {0xc0}}),
       Joined({RttRequestHeader(), ErrorLine("Unexpected Nil while reading bin array", 4)})},
      {"nil for an RTT response", Concat({Response(5), {0xc0}}),
       Joined({RttResponseHeader(), ErrorLine("Unexpected Nil while reading bin array", 4)})},
      {"an integer", Concat({Update(5), {0x01}}),
       Joined({kUpdate, ErrorLine("Unexpected msgpack code 1 (positive fixint) encountered", 4)})},
      {"a map", Concat({Update(5), {0x80}}),
       Joined({kUpdate, ErrorLine("Unexpected msgpack code 128 (fixmap) encountered", 4)})},
      {"missing", Update(5), Joined({kUpdate, ErrorLine("Attempted to read past the end of the stream", 4)})},
      {"bin 16 header cut", Concat({Update(5), {0xc5, 0x00}}),
       Joined({kUpdate, ErrorLine("Attempted to read past the end of the stream", 4)})},
      {"bin 32 longer than the frame", Concat({Update(5), {0xc6, 0xff, 0xff, 0xff, 0xff, 0x01, 0x02, 0x03}}),
       Joined({kUpdate, ErrorLine("Attempted to read past the end of the stream", 9)})},
      {"string shorter than its length", Concat({Update(5), {0xa5, 0x61, 0x62}}),
       Joined({kUpdate, ErrorLine("Attempted to read past the end of the stream", 5)})},
  };
  for (const FrameCase& test : cases) ExpectPrints(test);
}

}  // namespace
}  // namespace wirepeek::testing

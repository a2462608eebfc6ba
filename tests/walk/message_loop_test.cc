/*
 * Runs whole MessagePack frames through the console program and compares the printed pieces,
 * colours included, with output built from helpers such as UpdateHeader and ErrorLine. A message
 * is an array of topic, timestamp, data type code and value; topic -1 makes it an RTT message,
 * other topics an update. Messages are handled in turn until the bytes run out or an error stops
 * the loop, so an expectation is the output so far plus at most one error. The number ending an
 * error is an offset from the start of the frame, not of the message.
 */
#include <gtest/gtest.h>

#include "testing/frame_pieces.h"

namespace wirepeek::testing {
namespace {

using C = ConsoleColor;

const Pieces kTrue = TopicSet(C::DarkYellow, "True");
const Pieces kFalse = TopicSet(C::DarkYellow, "False");
// An RTT value of 0 is the Unix epoch. The text stops at whole seconds, so the cut-frame test can
// send 256 and still expect this date.
const Pieces kEpoch = RttDate("01/01/1970 00:00:00 +00:00");

// In an RTT message the timestamp picks the header: 0 prints a request, the other values a
// response with the timestamp as a suffix. It is read as unsigned 64-bit but printed as a signed
// count of 100 ns ticks. So 10000000 is 00:00:01, 0xc92a69c000 (864000000000) is one day, all ones
// is -1 tick, and 2^63 wraps to the smallest signed value.
TEST(MessageLoop, PrintsTheHeaderOfEachMessageKind) {
  const FrameCase cases[] = {
      {"update", {0x94, 0x05, 0x00, 0x00, 0xc3}, Joined({UpdateHeader("5", "00:00:00"), kTrue, LineEnd()})},
      {"two updates, the second timestamp as uint 32",
       {0x94, 0x05, 0x00, 0x00, 0xc3, 0x94, 0x06, 0xce, 0x00, 0x98, 0x96, 0x80, 0x00, 0xc2},
       Joined({UpdateHeader("5", "00:00:00"), kTrue, LineEnd(), UpdateHeader("6", "00:00:01"), kFalse,
               LineEnd()})},
      {"negative topic, timestamp of all ones",
       {0x94, 0xfb, 0xcf, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00, 0xc3},
       Joined({UpdateHeader("-5", "-00:00:00.0000001"), kTrue, LineEnd()})},
      {"topic -2 is an update",
       {0x94, 0xfe, 0x00, 0x00, 0xc3},
       Joined({UpdateHeader("-2", "00:00:00"), kTrue, LineEnd()})},
      {"smallest topic, a timestamp of days",
       {0x94, 0xd3, 0x80, 0, 0, 0, 0, 0, 0, 0, 0xcf, 0, 0, 0, 0xc9, 0x2a, 0x69, 0xc0, 0x00, 0x00, 0xc3},
       Joined({UpdateHeader("-9223372036854775808", "1.00:00:00"), kTrue, LineEnd()})},
      {"largest topic, timestamp 2^63",
       {0x94, 0xcf, 0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xcf,
        0x80, 0,    0,    0,    0,    0,    0,    0,    0x00, 0xc3},
       Joined({UpdateHeader("9223372036854775807", "-10675199.02:48:05.4775808"), kTrue, LineEnd()})},
      {"RTT request", {0x94, 0xff, 0x00, 0x02, 0x00}, Joined({RttRequestHeader(), kEpoch, LineEnd()})},
      {"RTT response",
       {0x94, 0xff, 0x01, 0x02, 0x00},
       Joined({RttResponseHeader(), kEpoch, RttSuffix("00:00:00.0000001"), LineEnd()})},
      {"RTT response with a timestamp of all ones",
       {0x94, 0xff, 0xcf, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x02, 0x00},
       Joined({RttResponseHeader(), kEpoch, RttSuffix("-00:00:00.0000001"), LineEnd()})},
      {"nothing carries over between messages",
       {0x94, 0xff, 0x01, 0x02, 0x00, 0x94, 0x05, 0x00, 0x00, 0xc3, 0x94, 0xff, 0x00, 0x02, 0x00},
       Joined({RttResponseHeader(), kEpoch, RttSuffix("00:00:00.0000001"), LineEnd(),
               UpdateHeader("5", "00:00:00"), kTrue, LineEnd(), RttRequestHeader(), kEpoch, LineEnd()})},
  };
  for (const FrameCase& test : cases) ExpectPrints(test);
}

// An argument of white space alone decodes to no bytes, so the loop ends before it reads an array
// header. That counts as success, not as missing bytes.
TEST(MessageLoop, AnEmptyFramePrintsNothing) {
  for (const char* argument : {"", " \t\r\n"}) {
    const RecordingConsole console = RunWithArgument(argument);
    EXPECT_TRUE(console.Pieces().empty()) << '"' << argument << '"';
    EXPECT_EQ(console.Color(), std::nullopt) << "no colour is set for an empty frame";
  }
}

// The value 2 in every integer form; each header element accepts all of them.
const ByteVector kTwoInEveryWidth[] = {
    {0x02},
    {0xcc, 0x02},
    {0xcd, 0x00, 0x02},
    {0xce, 0x00, 0x00, 0x00, 0x02},
    {0xcf, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02},
    {0xd0, 0x02},
    {0xd1, 0x00, 0x02},
    {0xd2, 0x00, 0x00, 0x00, 0x02},
    {0xd3, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02},
};

// An element is accepted by its value, not by its encoded width: the data type code has to fit one
// byte, yet 2 sent as a 64-bit integer is valid.
TEST(MessageLoop, HeaderElementsAcceptEveryIntegerWidth) {
  const Pieces seven = TopicSet(C::DarkCyan, "7");
  for (const ByteVector& two : kTwoInEveryWidth) {
    ExpectPrints({"topic id " + EncodeBase64(two), Concat({{0x94}, two, {0x00, 0x02, 0x07}}),
                  Joined({UpdateHeader("2", "00:00:00"), seven, LineEnd()})});
    ExpectPrints({"timestamp " + EncodeBase64(two), Concat({{0x94, 0x05}, two, {0x02, 0x07}}),
                  Joined({UpdateHeader("5", "00:00:00.0000002"), seven, LineEnd()})});
    ExpectPrints({"data type code " + EncodeBase64(two), Concat({{0x94, 0x05, 0x00}, two, {0x07}}),
                  Joined({UpdateHeader("5", "00:00:00"), seven, LineEnd()})});
  }
  const ByteVector minusOne[] = {
      {0xff},
      {0xd0, 0xff},
      {0xd1, 0xff, 0xff},
      {0xd2, 0xff, 0xff, 0xff, 0xff},
      {0xd3, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
  };
  // Narrow forms must be sign-extended. The int 8 form d0 ff taken as unsigned would be topic 255
  // and print an update header.
  for (const ByteVector& rtt : minusOne) {
    ExpectPrints({"RTT topic id " + EncodeBase64(rtt), Concat({{0x94}, rtt, {0x00, 0x02, 0x00}}),
                  Joined({RttRequestHeader(), kEpoch, LineEnd()})});
  }
}

// The three header elements are read before the header is printed, so each row expects the error
// alone. Its offset is the start of the failing element: 1 for the topic, 2 for a timestamp after
// a one-byte topic, 3 for the code.
TEST(MessageLoop, ReportsAHeaderElementThatDoesNotFitItsRead) {
  // The ranges differ by element. The topic is signed 64-bit, so 2^63 overflows. The timestamp is
  // unsigned, so -1 overflows, though the same bits sent as uint 64 are valid. The data type code
  // is one byte, so both cd 01 00 (256) and -1 overflow. A token that is no integer reports its
  // code instead.
  const FrameCase cases[] = {
      {"topic id 2^63",
       {0x94, 0xcf, 0x80, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0xc3},
       ErrorLine("Arithmetic operation resulted in an overflow", 1)},
      {"topic id nil",
       {0x94, 0xc0, 0x00, 0x00, 0xc3},
       ErrorLine("Unexpected msgpack code 192 (nil) encountered", 1)},
      {"topic id string",
       {0x94, 0xa1, 0x61, 0x00, 0x00, 0xc3},
       ErrorLine("Unexpected msgpack code 161 (fixstr) encountered", 1)},
      {"topic id array",
       {0x94, 0x91, 0x01, 0x00, 0x00, 0xc3},
       ErrorLine("Unexpected msgpack code 145 (fixarray) encountered", 1)},
      {"timestamp negative fixint",
       {0x94, 0x05, 0xff, 0x00, 0xc3},
       ErrorLine("Arithmetic operation resulted in an overflow", 2)},
      {"timestamp int 8 -1",
       {0x94, 0x05, 0xd0, 0xff, 0x00, 0xc3},
       ErrorLine("Arithmetic operation resulted in an overflow", 2)},
      {"timestamp int 64 -1",
       {0x94, 0x05, 0xd3, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00, 0xc3},
       ErrorLine("Arithmetic operation resulted in an overflow", 2)},
      {"timestamp float",
       {0x94, 0x05, 0xca, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc3},
       ErrorLine("Unexpected msgpack code 202 (float 32) encountered", 2)},
      {"data type code 256",
       {0x94, 0x05, 0x00, 0xcd, 0x01, 0x00, 0xc3},
       ErrorLine("Arithmetic operation resulted in an overflow", 3)},
      {"data type code -1",
       {0x94, 0x05, 0x00, 0xff, 0xc3},
       ErrorLine("Arithmetic operation resulted in an overflow", 3)},
      {"data type code true",
       {0x94, 0x05, 0x00, 0xc3, 0xc3},
       ErrorLine("Unexpected msgpack code 195 (true) encountered", 3)},
  };
  for (const FrameCase& test : cases) ExpectPrints(test);
}

// The header must be an array, have a complete count, fit that count in a signed 32-bit integer,
// and count exactly 4. The first three failures report the header's first byte; a wrong count is
// reported just past the header, at 1 for a fixarray, 3 for array 16 and 5 for array 32.
TEST(MessageLoop, ChecksTheArrayHeaderOfEachMessage) {
  const Pieces update = Joined({UpdateHeader("5", "00:00:00"), kTrue, LineEnd()});
  // A row such as dc 00 05 has no elements at all, because the count is rejected before an element
  // is read. After a five-byte message the same rules give 6 for the short array and 5 for the cut
  // one.
  const FrameCase cases[] = {
      {"three elements", {0x93, 0x01, 0x02, 0x03}, ErrorLine("Expected array of length 4, got 3", 1)},
      {"no elements", {0x90}, ErrorLine("Expected array of length 4, got 0", 1)},
      {"five elements",
       {0x95, 0x05, 0x00, 0x00, 0xc3, 0x01},
       ErrorLine("Expected array of length 4, got 5", 1)},
      {"array 16 of 5", {0xdc, 0x00, 0x05}, ErrorLine("Expected array of length 4, got 5", 3)},
      {"array 32 of 2^31-1",
       {0xdd, 0x7f, 0xff, 0xff, 0xff},
       ErrorLine("Expected array of length 4, got 2147483647", 5)},
      {"array 32 of 2^31",
       {0xdd, 0x80, 0x00, 0x00, 0x00},
       ErrorLine("Arithmetic operation resulted in an overflow", 0)},
      {"array 32 of 2^32-1",
       {0xdd, 0xff, 0xff, 0xff, 0xff},
       ErrorLine("Arithmetic operation resulted in an overflow", 0)},
      {"array 16 cut after its code", {0xdc}, ErrorLine("Unexpected Array", 0)},
      {"array 16 cut in its count", {0xdc, 0x00}, ErrorLine("Unexpected Array", 0)},
      {"array 32 cut in its count", {0xdd, 0x00, 0x00, 0x00}, ErrorLine("Unexpected Array", 0)},
      {"a map",
       {0x84, 0x05, 0x00, 0x00, 0xc3},
       ErrorLine("Unexpected msgpack code 132 (fixmap) encountered", 0)},
      {"array 16 of 4", {0xdc, 0x00, 0x04, 0x05, 0x00, 0x00, 0xc3}, update},
      {"array 32 of 4", {0xdd, 0x00, 0x00, 0x00, 0x04, 0x05, 0x00, 0x00, 0xc3}, update},
      {"a short array after a message",
       {0x94, 0x05, 0x00, 0x00, 0xc3, 0x92, 0x01, 0x02},
       Joined({update, ErrorLine("Expected array of length 4, got 2", 6)})},
      {"a cut array 16 after a message",
       {0x94, 0x05, 0x00, 0x00, 0xc3, 0xdc, 0x00},
       Joined({update, ErrorLine("Unexpected Array", 5)})},
  };
  for (const FrameCase& test : cases) ExpectPrints(test);
}

// A frame cut short inside any element reports the missing bytes at the
// first byte of that element; a header already printed stays.
TEST(MessageLoop, ReportsAFrameThatStopsInsideAnElement) {
  struct Kind {
    const char* name;
    ByteVector frame;
    Pieces header;
    Pieces complete;
  };
  // Topic (uint 16), timestamp 10000000 (uint 32), data type 2 (uint 8) and
  // the value 256 (int 16) start at offsets 1, 4, 9 and 11.
  const Kind kinds[] = {
      {"update",
       {0x94, 0xcd, 0x01, 0x00, 0xce, 0x00, 0x98, 0x96, 0x80, 0xcc, 0x02, 0xd1, 0x01, 0x00},
       UpdateHeader("256", "00:00:01"),
       Joined({UpdateHeader("256", "00:00:01"), TopicSet(C::DarkCyan, "256"), LineEnd()})},
      {"RTT response",
       {0x94, 0xd1, 0xff, 0xff, 0xce, 0x00, 0x98, 0x96, 0x80, 0xcc, 0x02, 0xd1, 0x01, 0x00},
       RttResponseHeader(),
       Joined({RttResponseHeader(), kEpoch, RttSuffix("00:00:01"), LineEnd()})},
  };
  const int elementStarts[] = {1, 4, 9, 11};
  for (const Kind& kind : kinds) {
    ExpectPrints({kind.name, kind.frame, kind.complete});
    // Starts at 1 because a frame of no bytes is no error, and stops before the full 14 bytes,
    // which the check above covers.
    for (std::size_t length = 1; length < kind.frame.size(); ++length) {
      int missing = 0;
      // Keeps the last start not past the cut, so the starts must ascend. A cut to 8 bytes leaves
      // the uint 32 at 4 one byte short and gives 4; a cut to 9 ends right after it, so the code
      // at 9 is missing.
      for (const int start : elementStarts) {
        if (static_cast<int>(length) >= start) missing = start;
      }
      const Pieces error = ErrorLine("Attempted to read past the end of the stream", missing);
      const ByteVector cut(kind.frame.begin(), kind.frame.begin() + static_cast<std::ptrdiff_t>(length));
      // Only cuts to 11, 12 or 13 bytes hold the topic, timestamp and code whole, which the header
      // needs before it is printed.
      ExpectPrints({std::string(kind.name) + " cut to " + std::to_string(length) + " bytes", cut,
                    missing == 11 ? Joined({kind.header, error}) : error});
    }
  }
}

// The message fills offsets 0 to 4, so a stray byte is reported at 5. A lone 94 is a valid header
// and is consumed, which moves the error to 6. In the nil row the 94 after c0 is not reached.
TEST(MessageLoop, ReportsStrayBytesAfterTheLastMessage) {
  const ByteVector message = {0x94, 0x05, 0x00, 0x00, 0xc3};
  const Pieces printed = Joined({UpdateHeader("5", "00:00:00"), kTrue, LineEnd()});
  const FrameCase cases[] = {
      {"positive fixint", Concat({message, {0x01}}),
       Joined({printed, ErrorLine("Unexpected msgpack code 1 (positive fixint) encountered", 5)})},
      {"never used", Concat({message, {0xc1}}),
       Joined({printed, ErrorLine("Unexpected msgpack code 193 ((never used)) encountered", 5)})},
      {"nil", Concat({message, {0xc0, 0x94}}),
       Joined({printed, ErrorLine("Unexpected msgpack code 192 (nil) encountered", 5)})},
      {"the header of a message that never comes", Concat({message, {0x94}}),
       Joined({printed, ErrorLine("Attempted to read past the end of the stream", 6)})},
  };
  for (const FrameCase& test : cases) ExpectPrints(test);
}

// An RTT header leaves its line open for the date, so an error lands there; an update header ends
// its own line. The header is printed before the data type code is judged: code 6 at offset 3 has
// been read, so the error gives 4. The response suffix follows the date and is absent when the
// value fails.
TEST(MessageLoop, AnErrorContinuesTheLineOfAnRttHeader) {
  const FrameCase cases[] = {
      {"request, invalid data type",
       {0x94, 0xff, 0x00, 0x06, 0xc3},
       Joined({RttRequestHeader(), ErrorLine("Invalid data type '6'", 4)})},
      {"response, invalid data type, no suffix",
       {0x94, 0xff, 0x01, 0x06, 0xc3},
       Joined({RttResponseHeader(), ErrorLine("Invalid data type '6'", 4)})},
      {"request, value missing",
       {0x94, 0xff, 0x00, 0x02},
       Joined({RttRequestHeader(), ErrorLine("Attempted to read past the end of the stream", 4)})},
      {"the loop stops after the error",
       {0x94, 0xff, 0x00, 0x06, 0xc3, 0x94, 0x05, 0x00, 0x00, 0xc3},
       Joined({RttRequestHeader(), ErrorLine("Invalid data type '6'", 4)})},
      {"an update's error takes a line of its own",
       {0x94, 0x05, 0x00, 0x06, 0xc3},
       Joined({UpdateHeader("5", "00:00:00"), ErrorLine("Invalid data type '6'", 4)})},
  };
  for (const FrameCase& test : cases) ExpectPrints(test);
}

// The packets as a user types them. A caught failure's message loses the
// "." that ends it and nothing else; the date range message ends in ")" and
// keeps its inner ".".
TEST(MessageLoop, ACaughtFailureLosesOnlyItsTrailingDot) {
  // The arguments are base64: lAU= is 94 05, whose timestamp is missing at 2. The last row reports
  // 13, the end of the frame, not 4, because the nine-byte integer was read whole and only its
  // conversion to a date failed.
  const struct {
    const char* argument;
    const char* text;
  } cases[] = {
      {"AQ==", "Error: Unexpected msgpack code 1 (positive fixint) encountered at 0\r\n"},
      {"wQ==", "Error: Unexpected msgpack code 193 ((never used)) encountered at 0\r\n"},
      {"lAU=", "Error: Attempted to read past the end of the stream at 2\r\n"},
      {"lM+AAAAAAAAAAA==", "Error: Arithmetic operation resulted in an overflow at 1\r\n"},
      {"3YAAAAA=", "Error: Arithmetic operation resulted in an overflow at 0\r\n"},
      {"lP8AAg==", "RTT request from client @ Error: Attempted to read past the end of the stream at 4\r\n"},
      {"lAUAAMMB",
       "Packet update '5' at 00:00:00:\r\nTopic set to: True\r\n"
       "Error: Unexpected msgpack code 1 (positive fixint) encountered at 5\r\n"},
      // RTT request, code 2, the value -2^63 microseconds.
      {"lP8AAtOAAAAAAAAAAA==",
       "RTT request from client @ Error: Valid values are between -62135596800000 and 253402300799999, "
       "inclusive. (Parameter 'milliseconds') at 13\r\n"},
  };
  for (const auto& test : cases) {
    const RecordingConsole console = RunWithArgument(test.argument);
    EXPECT_EQ(console.Text(), test.text) << test.argument;
    // Each case ends in an error, so the colour must finish as White, even after a topic value
    // printed in dark yellow.
    EXPECT_EQ(console.Color(), ConsoleColor::White) << test.argument;
  }
}

}  // namespace
}  // namespace wirepeek::testing

/*
 * Encodes JSON lines into packets and compares the exact bytes or the exact error text.
 * EncodeJsonLines takes the whole input, a packet form and a grouping flag, and gives back the
 * output together with an optional error. Ungrouped, the messages of all lines are joined into one
 * packet, and an error leaves the output empty. Grouped, neighbouring objects with the same "line"
 * share a packet, and the packets finished before a bad line stay in the output. A message is a
 * MessagePack array of four: topic, ticks, code and value.
 */
#include "encode/packet_encoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/encode_json.h"

namespace wirepeek::testing {
namespace {

using namespace std::string_literals;

// Encodes to the five bytes 94 05 00 00 c3: an array of four, topic 5, ticks 0, code 0 and true.
const std::string kUpdate = R"({"kind":"update","topic":5,"ticks":0,"code":0,"value":true})";

TEST(PacketEncoder, WritesEachFormOfThePacket) {
  const std::string lines = kUpdate + "\n" + kUpdate;  // the last line without LF
  // The two messages are joined before the Base64 step: ten bytes give 16 characters with one
  // padding at the end. Encoded one by one, each message would read lAUAAMM= instead.
  EXPECT_EQ(EncodeJsonLines(lines, PacketForm::Base64).output, "lAUAAMOUBQAAww==\n");
  EXPECT_EQ(EncodeJsonLines(lines, PacketForm::Hex).output, "94050000c394050000c3\n");
  // Raw output has no LF, since one more byte would belong to the packet. The s suffix keeps the
  // zero bytes, at the first of which a plain literal would end.
  EXPECT_EQ(EncodeJsonLines(lines, PacketForm::Raw).output, "\x94\x05\x00\x00\xc3\x94\x05\x00\x00\xc3"s);
  // Without a message there is no packet, and so not even the LF of the text forms; lines of
  // blanks count as no message.
  EXPECT_EQ(EncodeJsonLines("", PacketForm::Base64).output, "");
  EXPECT_EQ(EncodeJsonLines(" \n\t\r\n", PacketForm::Base64).output, "");
}

// The expected bytes show the number rules. Integers take their shortest form, so code 200 is cc
// c8 and -1000001 is d2 fff0bdbf. Ticks are written unsigned, so -1 and 18446744073709551615 both
// become cf and eight ff bytes. A value of code 3 is made a float32 even when written as 1, while
// the 2 inside a code 19 array stays the integer 02.
TEST(PacketEncoder, ReadsWhatDecidesAndIgnoresWhatDescribes) {
  const struct {
    std::string name;
    // In the last case the "invalid_utf8" entries 80 and 61 c3 do not simply go to the first two
    // strings with a U+FFFD. The key takes 80, the lone U+FFFD after it stays ef bf bd, and 61 c3
    // goes to the string of "a" and U+FFFD, the text it would be shown as.
    std::string line;
    // Spaces only group the digits for the eye and may fall anywhere, even inside a byte. An empty
    // string means that the line yields no output at all.
    std::string hex;
  } cases[] = {
      {"fields in any order, where-from fields ignored",
       R"({"value":"é","frame":3,"fields":["x"],"date":"?","timestamp":"no","code":4,"ticks":10,"topic":9,)"
       R"("kind":"update","line":8,"type":"str"})",
       "9409 0a 04 a2c3a9"},
      {"error objects, status objects and their line",
       R"({"line":1,"kind":"error","message":"x","offset":1})"
       "\n"
       R"({"kind":"error","message":"Base64 decode returned InvalidData"})",
       ""},
      {"a message with errors keeps its value",
       R"({"kind":"update","topic":5,"ticks":0,"code":16,"value":[1,null],)"
       R"("errors":[{"message":"m","offset":9}]})",
       "94050010 920 1c0"},
      {"RTT request and response",
       R"({"kind":"rtt request","topic":-1,"ticks":0,"code":2,"value":-1000001})"
       "\n"
       R"({"kind":"rtt response","topic":-1,"ticks":-1,"code":1,"value":"-Infinity"})",
       "94ff0002d2fff0bdbf 94ffcfffffffffffffffff01cbfff0000000000000"},
      {"ticks beyond the signed range",
       R"({"kind":"update","topic":0,"ticks":18446744073709551615,"code":3,"value":1})",
       "9400cfffffffffffffffff03ca3f800000"},
      {"a code that is no data type, with its value",
       R"({"kind":"update","topic":5,"ticks":0,"code":200,"value":[1.5]})", "940500ccc891cb3ff8000000000000"},
      {"hand-written floats in a float32 array",
       R"({"kind":"update","topic":5,"ticks":0,"code":19,"value":[1.5e0,1e300,2]})",
       "94050013 93 ca3fc00000 cb7e37e43c8800759c 02"},
      {"the string NaN as a float, but not in a str array",
       R"({"kind":"update","topic":5,"ticks":0,"code":17,"value":["NaN"]})"
       "\n"
       R"({"kind":"update","topic":5,"ticks":0,"code":20,"value":["NaN"]})",
       "94050011 91 cb7ff8000000000000 94050014 91 a34e614e"},
      {"a map that only looks like a binary",
       R"({"kind":"update","topic":5,"ticks":0,"code":5,"value":{"bin":"!"}})",
       "94050005 c407 81 a362696e a121"},
      {"a binary and a never-used token",
       R"({"kind":"update","topic":5,"ticks":0,"code":18,)"
       R"js("value":[{"bin":"AAE="},{"unknown":193,"format":"(never used)"}]})js",
       "94050012 92 c4020001 c1"},
      {"a U+FFFD that was one", R"({"kind":"update","topic":5,"ticks":0,"code":4,"value":"\ufffd"})",
       "94050004 a3efbfbd"},
      {"strings that were not UTF-8, in order",
       R"({"kind":"update","topic":5,"ticks":0,"code":5,"value":{"\ufffd":["\ufffd","a\ufffd"]},)"
       R"("invalid_utf8":["gA==","YcM="]})",
       "94050005 c40b 81 a180 92 a3efbfbd a261c3"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const EncodedLines encoded = EncodeJsonLines(test.line, PacketForm::Hex);
    // ASSERT leaves the whole test, so the cases after a refused one do not run.
    ASSERT_EQ(encoded.error, std::nullopt);
    std::string hex = test.hex;
    std::erase(hex, ' ');
    EXPECT_EQ(encoded.output, hex.empty() ? "" : hex + "\n");
  }
}

TEST(PacketEncoder, GroupsConsecutiveObjectsOfOneLine) {
  // The "line" values run 1, 1, 2, 4, 1. Topics 5 and 6 share the first packet, the error object
  // of 2 leaves neither a packet nor an empty line, and topic 8 gets a packet of its own because
  // its 1 does not follow directly on the first two.
  const std::string lines = R"({"line":1,"kind":"update","topic":5,"ticks":0,"code":0,"value":true})"
                            "\n"
                            R"({"line":1,"kind":"update","topic":6,"ticks":0,"code":0,"value":false})"
                            "\n"
                            R"({"line":2,"kind":"error","message":"Base64 decode returned InvalidData"})"
                            "\n"
                            R"({"line":4,"kind":"update","topic":7,"ticks":0,"code":0,"value":true})"
                            "\n"
                            R"({"line":1,"kind":"update","topic":8,"ticks":0,"code":0,"value":true})";
  EXPECT_EQ(EncodeJsonLines(lines, PacketForm::Hex, true).output,
            "94050000c394060000c2\n"
            "94070000c3\n"
            "94080000c3\n");
  // Without -l, "line" is ignored and all is one packet.
  EXPECT_EQ(EncodeJsonLines(lines, PacketForm::Hex, false).output,
            "94050000c394060000c294070000c394080000c3\n");
}

// A group is written once a line names another group, which decides what survives an error. In the
// first case "two" closes group 1, then the bad line falls into the still open group 2, so topic 6
// is lost and the last line is not reached. In the second, the bad line names group 3 and so
// closes group 2 before its missing value is reported. In the third, a lone brace names no group,
// so group 2 stays open and is lost.
TEST(PacketEncoder, ABadLineStopsWithTheGroupsBeforeItWritten) {
  const std::string one = R"({"line":1,"kind":"update","topic":5,"ticks":0,"code":0,"value":true})";
  const std::string two = R"({"line":2,"kind":"update","topic":6,"ticks":0,"code":0,"value":true})";
  const std::string bad = R"({"line":2,"kind":"update","topic":6,"ticks":0,"code":0,"value":1})";
  const std::string badThree = R"({"line":3,"kind":"update","topic":6,"ticks":0,"code":0})";
  // The number counts input lines and is not the object's own "line": the bad object says 2 but
  // stands third.
  const std::string error = "line 3: value does not fit code 0 (boolean): 1";
  const struct {
    std::string name;
    std::string lines;
    bool grouped;
    std::string output;
    std::string error;
  } cases[] = {
      {"its own group is not written", one + "\n" + two + "\n" + bad + "\n" + one, true, "94050000c3\n",
       error},
      {"a bad line of a new group", one + "\n" + two + "\n" + badThree, true, "94050000c3\n94060000c3\n",
       "line 3: missing \"value\""},
      {"a line that does not say its group", one + "\n" + two + "\n{", true, "94050000c3\n",
       "line 3: not JSON: Missing a name for object member. at column 2"},
      {"without -l, nothing", one + "\n" + two + "\n" + bad, false, "", error},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const EncodedLines encoded = EncodeJsonLines(test.lines, PacketForm::Hex, test.grouped);
    EXPECT_EQ(encoded.output, test.output);
    EXPECT_EQ(encoded.error, test.error);
  }
}

TEST(PacketEncoder, RefusesBadInputWithAClearMessage) {
  // These are 37 characters, which helps when checking a column, counted from 1. With
  // "code":1,"value": behind them the number starts at column 55, the place reported for 1e400.
  const std::string head = R"({"kind":"update","topic":5,"ticks":0,)";
  const struct {
    std::string line;
    std::string error;
  } cases[] = {
      {"not json", "not JSON: Invalid value. at column 2"},
      {"{\"kind\":\"update\"} x",
       "not JSON: The document root must not be followed by other values. at column 19"},
      {"{\"kind\":\"\xff\"}", "not JSON: invalid UTF-8 at column 10"},
      {"{\"kind\":\"update\"}"s + '\0', "not JSON: a NUL byte at column 18"},
      {"[1]", "not a JSON object"},
      {"{}", "missing \"kind\""},
      {R"({"kind":5})", "\"kind\" is not a string"},
      {R"({"kind":"updates"})", "unknown kind \"updates\""},
      {R"({"kind":"update","ticks":0,"code":0,"value":true})", "missing \"topic\""},
      {R"({"kind":"update","topic":5,"code":0,"value":true})", "missing \"ticks\""},
      {head + R"("value":true})", "missing \"code\""},
      {head + R"("code":0})", "missing \"value\""},
      {head + R"("code":0,"code":0,"value":true})", "duplicate \"code\""},
      {R"({"kind":"update","topic":1.0,"ticks":0,"code":0,"value":true})",
       "\"topic\" is not a 64-bit integer"},
      {R"({"kind":"update","topic":9223372036854775808,"ticks":0,"code":0,"value":true})",
       "\"topic\" is not a 64-bit integer"},
      {R"({"kind":"update","topic":5,"ticks":18446744073709551616,"code":0,"value":true})",
       "\"ticks\" is not a 64-bit integer"},
      {head + R"("code":256,"value":true})", "\"code\" is not from 0 to 255"},
      {head + R"("code":-1,"value":true})", "\"code\" is not from 0 to 255"},
      {R"({"kind":"update","topic":-1,"ticks":0,"code":0,"value":true})", "kind \"update\" with topic -1"},
      {R"({"kind":"rtt request","topic":5,"ticks":0,"code":2,"value":1})",
       "kind \"rtt request\" with topic 5"},
      {R"({"kind":"rtt request","topic":-1,"ticks":7,"code":2,"value":1})",
       "kind \"rtt request\" with ticks 7"},
      {R"({"kind":"rtt response","topic":-1,"ticks":0,"code":2,"value":1})",
       "kind \"rtt response\" with ticks 0"},
      {head + R"("code":2,"type":"float64","value":1})", "\"type\" does not name code 2"},
      {head + R"("code":7,"type":"raw","value":1})", "\"type\" does not name code 7"},
      {head + R"("code":0,"value":"true"})", "value does not fit code 0 (boolean): a string"},
      {head + R"("code":1,"value":2e308})", "value does not fit code 1 (float64): 2e308"},
      {head + R"("code":1,"value":1e400})", "not JSON: Number too big to be stored in double. at column 55"},
      {head + R"("code":1,"value":"nan"})", "value does not fit code 1 (float64): a string"},
      {head + R"("code":2,"value":1.0})", "value does not fit code 2 (int): 1.0"},
      {head + R"("code":2,"value":9223372036854775808})",
       "value does not fit code 2 (int): 9223372036854775808"},
      {head + R"("code":3,"value":1e39})", "value does not fit code 3 (float32): 1e39"},
      {head + R"("code":4,"value":null})", "value does not fit code 4 (str): null"},
      {head + R"("code":4,"value":[]})", "value does not fit code 4 (str): an array"},
      {head + R"("code":5,"value":[18446744073709551616]})",
       "integer out of the 64-bit range: 18446744073709551616"},
      {head + R"("code":5,"value":1.8e308})", "number out of the float64 range: 1.8e308"},
      {head + R"("code":2,"value":1)" + std::string(60, '0') + "}",
       "value does not fit code 2 (int): 1" + std::string(39, '0') + "..."},
      {head + R"("code":4,"value":"a","invalid_utf8":["*"]})",
       "\"invalid_utf8\" is not a list of Base64 strings"},
      {head + R"("code":4,"value":"a","invalid_utf8":"gA=="})",
       "\"invalid_utf8\" is not a list of Base64 strings"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.line);
    // A good line goes first so that each case checks two more things: that the error counts
    // lines, and that a message already read is held back when a later one fails.
    const EncodedLines encoded = EncodeJsonLines(kUpdate + "\n" + test.line);
    EXPECT_EQ(encoded.output, "");
    EXPECT_EQ(encoded.error, "line 2: " + test.error);
  }
}

// A reader or writer that called itself once per bracket would need stack in proportion to the
// depth, and the larger size is there to bring that out.
TEST(PacketEncoder, ParsesTenThousandLevelsAndMore) {
  for (const std::size_t depth : {std::size_t{10000}, std::size_t{100000}}) {
    const std::string value = std::string(depth, '[') + std::string(depth, ']');
    // Code 16 also takes arrays that hold other things than booleans, as [1,null] above shows, so
    // only the depth is on trial.
    const EncodedLines encoded =
        EncodeJsonLines(R"({"kind":"update","topic":5,"ticks":0,"code":16,"value":)" + value + "}");
    ASSERT_EQ(encoded.error, std::nullopt);
    // Every array but the innermost holds one element and is 91; the innermost is empty and is 90.
    // For 10,000 levels that makes 9,999 bytes of 91 and one of 90.
    EXPECT_EQ(encoded.output, "\x94\x05\x00\x10"s + std::string(depth - 1, '\x91') + "\x90");
  }
}

}  // namespace
}  // namespace wirepeek::testing

/*
 * Runs JSON message lines through `UsualMessage::Write`, a one-pass read that either writes a
 * whole frame or declines the line. Accepted lines are checked against `MessageEncoder` on its
 * reader route, which supplies the expected frame and group. Declined lines must leave the output
 * alone, and `CompareMessageRoutes` then checks that the encoder's routes agree on them. The two
 * tables work as a pair: many entries of the second lie one step past an entry of the first, so
 * moving a limit in the code means moving a line from one table to the other.
 */
#include "encode/usual_message.h"

#include <gtest/gtest.h>

#include <string>

#include "encode/message_encoder.h"
#include "testing/encode_json.h"

namespace wirepeek {
namespace {

// Ends just after the comma behind "ticks", so a case built on it adds the code, the optional
// type, the value and the closing brace. Cases that vary an earlier member have to spell out the
// whole line instead.
const std::string kHead =
    R"({"line":7,"kind":"update","topic":489,"timestamp":"14:42:31.9135030","ticks":529519135030,)";

// The lines that the one-go read takes: it writes what the JSON reader's
// tokens and the checks of their parts write, and the same group.
TEST(UsualMessage, WritesWhatTheTokensWrite) {
  // Several values here are the last ones accepted before a limit. 9007199254740992 is 2^53, and
  // 1234567.123456789 has the digits 1234567123456789, which still lie below it.
  // 0.0000000000000001 has 16 decimals, and the longest integer has 18 digits. "type" may be
  // missing, as the second line shows. The rtt lines have topic -1, the request with ticks 0 and
  // the response with ticks 12; the second table holds the combinations that are declined.
  const std::string lines[] = {
      kHead + R"("code":0,"type":"boolean","value":true})",
      kHead + R"("code":0,"value":false})",
      kHead + R"("code":1,"type":"float64","value":906.830078125})",
      kHead + R"("code":1,"type":"float64","value":-0.0})",
      kHead + R"("code":1,"type":"float64","value":0.0000000000000001})",
      kHead + R"("code":1,"type":"float64","value":16777217})",
      kHead + R"("code":1,"type":"float64","value":9007199254740992})",
      kHead + R"("code":1,"type":"float64","value":1234567.123456789})",
      kHead + R"("code":3,"type":"float32","value":8848.714})",
      kHead + R"("code":3,"type":"float32","value":-0})",
      kHead + R"("code":3,"type":"float32","value":3.4028235})",
      kHead + R"("code":3,"type":"float32","value":0.1})",
      kHead + R"("code":2,"type":"int","value":0})",
      kHead + R"("code":2,"type":"int","value":-0})",
      kHead + R"("code":2,"type":"int","value":-32})",
      kHead + R"("code":2,"type":"int","value":-33})",
      kHead + R"("code":2,"type":"int","value":127})",
      kHead + R"("code":2,"type":"int","value":12345678})",
      kHead + R"("code":2,"type":"int","value":123456789})",
      kHead + R"("code":2,"type":"int","value":1234567890123456})",
      kHead + R"("code":2,"type":"int","value":-999999999999999999})",
      kHead + R"("code":4,"type":"str","value":""})",
      kHead + R"("code":4,"type":"str","value":"mhd"})",
      kHead + R"("code":4,"type":"str","value":"é €😀 and more after the first block"})",
      kHead + R"("code":4,"type":"str","value":")" + std::string(31, 'x') + R"("})",
      kHead + R"("code":4,"type":"str","value":")" + std::string(32, 'x') + R"("})",
      kHead + R"("code":4,"type":"str","value":")" + std::string(256, 'x') + R"("})",
      kHead + "\"code\":4,\"type\":\"str\",\"value\":\"\x7f\"}",
      R"({"line":7,"kind":"update","topic":0,"timestamp":"é","ticks":-5,"code":4,"value":"x"})",
      R"({"line":-3,"kind":"update","topic":-123456789012345678,"timestamp":"","ticks":123456789012345678,"code":0,"value":true})",
      R"({"line":1,"kind":"rtt request","topic":-1,"timestamp":"00:00:00","ticks":0,"code":2,"type":"int","value":5})",
      R"({"line":1,"kind":"rtt response","topic":-1,"timestamp":"x","ticks":12,"code":1,"type":"float64","value":0.25})",
  };
  // Both modes run over the same lines, because `grouped` decides whether "line" is needed and
  // what group is expected.
  for (const bool grouped : {false, true}) {
    for (const std::string& line : lines) {
      UsualMessage usual;
      std::optional<std::int64_t> group;
      // Both outputs start from the same text, so a write that replaced the earlier content on one
      // side and appended on the other would show up as a difference.
      std::string frame = "before";
      // Asserted, not expected: once a line is declined there is no frame to compare, and the
      // checks below would only repeat the failure.
      ASSERT_TRUE(usual.Write(line, grouped, group, frame)) << line;
      MessageEncoder reader(grouped);
      std::string expected = "before";
      // The route is fixed to the reader so that the expected bytes come from the JSON tokens and
      // not from the read under test.
      const MessageEncoder::Outcome outcome = reader.Encode(line, expected, JsonTokens::Route::Reader);
      // Shows that the reference itself accepts the line; otherwise the two outputs could be
      // compared on a line that is an error.
      EXPECT_EQ(outcome.error, "") << line;
      EXPECT_EQ(frame, expected) << line;
      EXPECT_EQ(group, outcome.group) << line;
    }
  }
}

// The lines it leaves to the other reads, which give the outcome (message,
// error) of the tokens.
TEST(UsualMessage, LeavesEveryOtherLine) {
  // These are near misses of the accepted lines. 9007199254740993 is 2^53 + 1, which no double
  // holds, and 16777217 is 2^24 + 1, which no float holds, though the same number passes above as
  // float64. 123456789.123456789 has 18 digits, more than 2^53 once the point is left out; the
  // small float has 17 decimals, and the long integer 19 digits. Being declined does not mean
  // being wrong: a space after a comma or an escaped quote is still good JSON, just not in the
  // form this read takes.
  const std::string lines[] = {
      // Values it does not read, or that do not fit their code.
      kHead + R"("code":1,"type":"float64","value":9007199254740993})",
      kHead + R"("code":1,"type":"float64","value":123456789.123456789})",
      kHead + R"("code":1,"type":"float64","value":0.00000000000000001})",
      kHead + R"("code":1,"type":"float64","value":1e5})",
      kHead + R"("code":1,"type":"float64","value":1.})",
      kHead + R"("code":1,"type":"float64","value":01.5})",
      kHead + R"("code":1,"type":"float64","value":-})",
      kHead + R"("code":1,"type":"float64","value":"NaN"})",
      kHead + R"("code":3,"type":"float32","value":16777217})",
      kHead + R"("code":2,"type":"int","value":1234567890123456789})",
      kHead + R"("code":2,"type":"int","value":01})",
      kHead + R"("code":2,"type":"int","value":1.0})",
      kHead + R"("code":2,"type":"int","value":"1"})",
      kHead + R"("code":0,"type":"boolean","value":1})",
      kHead + R"("code":0,"type":"boolean","value":tru})",
      kHead + R"("code":4,"type":"str","value":"a\"b"})",
      kHead + R"("code":4,"type":"str","value":"a\u0041"})",
      kHead + "\"code\":4,\"type\":\"str\",\"value\":\"\xff\"}",
      kHead + "\"code\":4,\"type\":\"str\",\"value\":\"\xe2\x82\"}",
      kHead + "\"code\":4,\"type\":\"str\",\"value\":\"\t\"}",
      kHead + "\"code\":4,\"type\":\"str\",\"value\":\"a" + '\0' + "b\"}",
      kHead + R"("code":4,"type":"str","value":7})",
      kHead + R"("code":4,"type":"str","value":")" + std::string(1024, 'x') + R"("})",
      kHead + R"("code":5,"type":"raw","value":null})",
      kHead + R"("code":16,"type":"bool array","value":[true]})",
      kHead + R"("code":256,"type":"str","value":"x"})",
      kHead + R"("code":-1,"type":"str","value":"x"})",
      // Types that do not name the code.
      kHead + R"("code":4,"type":"int","value":"x"})",
      kHead + R"("code":4,"type":"st","value":"x"})",
      kHead + R"("code":4,"type":"strx","value":"x"})",
      kHead + R"("code":0,"type":"boolea","value":true})",
      kHead + R"("code":4,"type":7,"value":"x"})",
      // Members it does not expect, or in another order or form.
      kHead + R"("code":4,"type":"str","value":"x","invalid_utf8":["/w=="]})",
      kHead + R"("code":4,"type":"str","value":"x","code":4})",
      kHead + R"("code":4,"type":"str","value":"x"} )",
      kHead + R"("code":4,"type":"str","value":"x"})" + "\x01",
      kHead + R"("code":4,"type":"str","value":"x")",
      kHead + R"("code":4,"type":"str","value":"x"})" + std::string(1, '\0'),
      kHead + R"("code":4,"type":"str"})",
      kHead + R"("type":"str","code":4,"value":"x"})",
      kHead + R"("code":04,"type":"str","value":"x"})",
      R"({"line":7,"kind":"update","topic":489,"ticks":5,"code":4,"value":"x"})",
      R"({"line":7, "kind":"update","topic":489,"timestamp":"","ticks":5,"code":4,"value":"x"})",
      R"({"line":7.5,"kind":"update","topic":489,"timestamp":"","ticks":5,"code":4,"value":"x"})",
      R"({"line":7,"kind":"update","topic":1234567890123456789,"timestamp":"","ticks":5,"code":4,"value":"x"})",
      R"({"line":7,"kind":"update","topic":489,"timestamp":"a\nb","ticks":5,"code":4,"value":"x"})",
      R"({"line":7,"kind":"update","topic":489,"timestamp":"","ticks":18446744073709551615,"code":4,"value":"x"})",
      R"({"kind":"update","line":7,"topic":489,"timestamp":"","ticks":5,"code":4,"value":"x"})",
      // Kinds that do not agree with their topic or ticks, or no message.
      R"({"line":1,"kind":"rtt response","topic":-1,"timestamp":"","ticks":0,"code":1,"value":0.25})",
      R"({"line":1,"kind":"rtt request","topic":-1,"timestamp":"","ticks":3,"code":1,"value":0.25})",
      R"({"line":1,"kind":"rtt request","topic":5,"timestamp":"","ticks":0,"code":1,"value":0.25})",
      R"({"line":1,"kind":"update","topic":-1,"timestamp":"","ticks":0,"code":1,"value":0.25})",
      R"({"line":1,"kind":"updates","topic":1,"timestamp":"","ticks":0,"code":1,"value":0.25})",
      R"({"line":1,"kind":"rtt","topic":-1,"timestamp":"","ticks":0,"code":1,"value":0.25})",
      R"({"line":3,"kind":"error","message":"Attempted to read past the end of the stream","offset":1308})",
      "",
      "{",
  };
  for (const bool grouped : {false, true}) {
    for (const std::string& line : lines) {
      UsualMessage usual;
      std::optional<std::int64_t> group;
      std::string frame = "before";
      // Expected, not asserted, so one line that is wrongly taken does not hide the results of
      // those after it.
      EXPECT_FALSE(usual.Write(line, grouped, group, frame)) << line;
      // A line may be declined late, such as at a byte after the closing brace, when its value has
      // already been read. Nothing of it may remain in the frame, since another read will write
      // there.
      EXPECT_EQ(frame, "before") << line;
      EXPECT_EQ(testing::CompareMessageRoutes(line, grouped), "") << line;
    }
  }
  // Without -l, a line without its "line" is usual too; with it, not.
  const std::string line = R"({"kind":"update","topic":1,"timestamp":"","ticks":2,"code":0,"value":true})";
  // One object serves both calls, so the second has to decline the line even though the first has
  // just accepted the same text.
  UsualMessage usual;
  std::optional<std::int64_t> group;
  std::string frame;
  EXPECT_TRUE(usual.Write(line, false, group, frame));
  EXPECT_FALSE(usual.Write(line, true, group, frame));
  EXPECT_EQ(testing::CompareMessageRoutes(line, true), "");
}

}  // namespace
}  // namespace wirepeek

/*
 * Gives each JSON line to CompareMessageRoutes twice, once for each value of its flag, and expects
 * an empty string, the sign that both routes ended alike. Refused lines count as much as accepted
 * ones, so the table mixes usual lines with broken ones and says nothing of which is which. Part
 * of the rows share one beginning and differ from "code" on; the others are spelled out whole to
 * vary the fields before it.
 */
#include "encode/message_encoder.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/encode_json.h"

namespace wirepeek::testing {
namespace {

// The one-pass read of the usual line and the flat token scan leave every
// other line to the JSON reader's tokens; on each line below, grouped or
// not, the encoder's outcome is the same as by those tokens alone.
TEST(MessageEncoder, TheQuickReadsGiveWhatTheTokensGive) {
  // Stops after the comma behind "ticks", so each row that uses it must add at least one field and
  // the closing brace. The two times agree, in units of 100 ns: 14:42:31 is 52951 seconds, or
  // 529510000000 ticks, and the fraction .9135030 adds 9135030, which makes 529519135030.
  const std::string head =
      R"({"line":7,"kind":"update","topic":489,"timestamp":"14:42:31.9135030","ticks":529519135030,)";
  // Rows sit on both sides of a limit where there is one: codes 256 and -1 lie just outside 0 to
  // 255, and ticks 18446744073709551615 is the largest 64-bit value, with the next integer in the
  // row after it. Topics and ticks come in lengths from 1 to 20 digits, to catch a read that takes
  // digits in blocks. The names "lines", "tick", "typo" and "timestampx" each miss a real field by
  // one character, so a match on length or on the first letters alone would show.
  const std::string lines[] = {
      head + R"("code":4,"type":"str","value":"mhd"})",
      head + R"("code":3,"type":"float32","value":8848.714})",
      head + R"("code":1,"type":"float64","value":906.830078125})",
      head + R"("code":2,"type":"int","value":-541889189069})",
      head + R"("code":0,"type":"boolean","value":true})",
      head + R"("code":3,"type":"float32","value":"NaN"})",
      head + R"("code":5,"type":"raw","value":null})",
      head + R"("code":5,"type":"raw","value":[1,{"bin":"AAE="}]})",
      head + R"("code":19,"type":"float32 array","value":[0.5,1]})",
      head + R"("code":4,"type":"str","value":"é €"})",
      head + "\"code\":4,\"type\":\"str\",\"value\":\"\xff\"}",
      head + R"("code":4,"type":"str","value":"\u00e9"})",
      head + R"("code":4,"type":"str","value":"x","invalid_utf8":["/w=="]})",
      head + R"("code":4,"value":"no type"})",
      head + R"("code":4,"type":"int","value":"x"})",
      head + R"("code":4,"type":7,"value":"x"})",
      head + R"("code":4,"type":null,"value":"x"})",
      head + R"("code":2,"type":"int","value":1.5})",
      head + R"("code":2,"type":"int","value":true})",
      head + R"("code":4,"type":"str"})",
      head + R"("code":4,"type":"str","value":"x","code":4})",
      head + R"("code":4,"type":"str","value":"x","timestamp":"again"})",
      head + R"("code":4,"type":"str","value":"x","other":[1,2]})",
      head + R"("code":4,"type":"str","value":"x","lines":1,"tick":2,"typo":3,"timestampx":4})",
      head + R"("code":256,"type":"str","value":"x"})",
      head + R"("code":-1,"type":"str","value":"x"})",
      head + R"("code":1e0,"type":"boolean","value":true})",
      head + R"("code":04,"type":"str","value":"x"})",
      head + R"("code":4,"type":"str","value":"x"} )",
      head + R"("code":4,"type":"str","value":"x"})" + "\x01",
      R"({"line":1,"kind":"rtt request","topic":-1,"timestamp":"00:00:00.0000000","ticks":0,"code":2,"type":"int","value":5})",
      R"({"line":1,"kind":"rtt response","topic":-1,"timestamp":"x","ticks":123456789,"code":1,"type":"float64","value":0.25})",
      R"({"line":1,"kind":"rtt response","topic":-1,"ticks":0,"code":1,"value":0.25})",
      R"({"line":1,"kind":"rtt request","topic":5,"ticks":0,"code":1,"value":0.25})",
      R"({"line":1,"kind":"update","topic":-1,"ticks":0,"code":1,"value":0.25})",
      R"({"line":3,"kind":"error","message":"Attempted to read past the end of the stream","offset":1308})",
      R"({"kind":"error","message":"no line"})",
      R"({"line":"3","kind":"error"})",
      R"({"line":3,"kind":"warning","topic":1,"ticks":1,"code":0,"value":true})",
      R"({"line":3,"kind":7,"topic":1,"ticks":1,"code":0,"value":true})",
      R"({"line":3,"topic":1,"ticks":1,"code":0,"value":true})",
      R"({"value":true,"code":0,"ticks":1,"topic":1,"kind":"update","line":3})",
      R"({"line":3,"kind":"update","topic":1.5,"ticks":1,"code":0,"value":true})",
      R"({"line":3,"kind":"update","topic":-0,"ticks":1,"code":0,"value":true})",
      R"({"line":3,"kind":"update","topic":12345678,"ticks":123456789,"code":0,"value":true})",
      R"({"line":3,"kind":"update","topic":1234567890123456,"ticks":12345678901234567,"code":0,"value":true})",
      R"({"line":3,"kind":"update","topic":-123456789012345678,"ticks":123456789012345678,"code":0,"value":true})",
      R"({"line":3,"kind":"update","topic":1234567890123456789,"ticks":1,"code":0,"value":true})",
      R"({"line":3,"kind":"update","topic":1,"ticks":18446744073709551615,"code":0,"value":true})",
      R"({"line":3,"kind":"update","topic":1,"ticks":18446744073709551616,"code":0,"value":true})",
      R"({"line":3,"kind":"update","topic":1,"ticks":-9223372036854775808,"code":0,"value":true})",
      R"({"line":3,"kind":"update","topic":1,"ticks":-,"code":0,"value":true})",
      R"({"line":3,"kind":"update","topic":1,"ticks":"1","code":0,"value":true})",
      R"({"line":3.0,"kind":"update","topic":1,"ticks":1,"code":0,"value":true})",
      R"({"line":null,"kind":"update","topic":1,"ticks":1,"code":0,"value":true})",
      R"({"line":3,"kind":"update","topic":1,"ticks":1,"code":0,"value":true,"value":false})",
      R"({"line":3, "kind":"update","topic":1,"ticks":1,"code":0,"value":true})",
      R"({})",
      R"([])",
      R"({"line":3)",
      "",
  };
  for (const std::string& line : lines) {
    // Both runs are needed because "line" counts only when messages are grouped. Rows that give it
    // as "3", 3.0 or null, or leave it out, can therefore end differently in the two runs, while
    // the routes must still agree within each.
    EXPECT_EQ(CompareMessageRoutes(line, false), "");
    EXPECT_EQ(CompareMessageRoutes(line, true), "");
  }
}

}  // namespace
}  // namespace wirepeek::testing

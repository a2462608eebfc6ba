// The HAR reader over hand-made files: what it hands on for each WebSocket
// message, and the fault that makes a file no HAR, including the files a
// browser would never write.

#include "input/har_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wirepeek {
namespace {

// Every message as "url #index from time data" or "url #index problem".
class Recorder final : public HarMessageVisitor {
 public:
  void Message(const HarMessage& message) override {
    std::string line(message.url);
    line += " #" + std::to_string(message.index);
    // A message with a problem must be handled first and left here, because its sender, time or
    // data may be absent, and the lines below dereference them unchecked.
    if (message.problem) {
      line += " ";
      AppendMessage(*message.problem, line);
      lines.push_back(line);
      return;
    }
    line += *message.from == HarMessage::From::Page ? " page " : " server ";
    line += std::to_string(*message.unixMicroseconds);
    line += " ";
    // The data stays as the text found in the file, undecoded. When it is empty the line ends in
    // the space added before it, which is why some expected lines end in a blank.
    line += *message.data;
    lines.push_back(line);
  }
  std::vector<std::string> lines;
};

// Both parts are filled independently, as messages can be handed on before a fault further along
// in the file is found.
struct Outcome {
  std::vector<std::string> messages;
  std::string fault;  // empty when there is none
};

// Takes the text by value because it is changed: padding is appended, and the reader gets a
// writable span over it.
Outcome Read(std::string text) {
  Recorder recorder;
  // The size is taken before the padding is added, so the zeros are readable behind the text but
  // do not count as part of it.
  const std::size_t size = text.size();
  text.append(kHarPadding, '\0');
  // The span is made after the append, which may move the string's buffer.
  const std::optional<HarFault> fault = ReadHar(std::span(text.data(), size), recorder);
  return {recorder.lines, fault ? fault->what : std::string()};
}

// A HAR of one entry whose `_webSocketMessages` are `messages`.
std::string OneEntry(std::string_view messages) {
  // This opening is 87 bytes long. The truncation case below cuts at a fixed byte, so any change
  // to it shifts that cut.
  return R"({"log":{"version":"1.2","entries":[{"request":{"url":"ws://h/a"},"_webSocketMessages":[)" +
         std::string(messages) + "]}]}}";
}

// `name` becomes the end of the test's name through the lambdas below, so it must be unique within
// its suite and made of letters, digits or underscores. `messages` uses the line format of
// `Recorder`, and an empty `fault` means that the file is read to its end.
struct Case {
  std::string name;
  std::string text;
  std::vector<std::string> messages;
  std::string fault;
};

class HarReaderTest : public ::testing::TestWithParam<Case> {};

TEST_P(HarReaderTest, HandsOnTheMessagesAndTheFault) {
  const Case& c = GetParam();
  const Outcome outcome = Read(c.text);
  // Messages are compared even when a fault is expected, so a case also fixes how much was handed
  // on before it.
  EXPECT_EQ(outcome.messages, c.messages);
  EXPECT_EQ(outcome.fault, c.fault);
}

// The time is in seconds with six decimals, and comes out as 1700000000123456 microseconds. The
// text is 72 bytes long, which the truncation case also depends on.
const std::string kBinary = R"({"type":"receive","time":1700000000.123456,"opcode":2,"data":"lAUAAMM="})";

INSTANTIATE_TEST_SUITE_P(
    Messages, HarReaderTest,
    ::testing::Values(
        Case{"Binary", OneEntry(kBinary), {"ws://h/a #0 server 1700000000123456 lAUAAMM="}, ""},
        Case{"TextSkippedButCounted",
             OneEntry(R"({"type":"send","time":1,"opcode":1,"data":"hi"},)"
                      R"({"type":"send","time":2.5,"opcode":2,"data":""},)"
                      R"({"type":"error","time":3,"opcode":-1,"data":"closed"})"),
             {"ws://h/a #1 page 2500000 "},
             ""},
        Case{"EntriesWithoutMessagesSkipped",
             R"({"log":{"entries":[{"request":{"url":"http://h/"}},{"request":{"url":"ws://h/b"},)"
             R"("_webSocketMessages":[{"type":"send","time":0,"opcode":2,"data":"AA=="}]}]}})",
             {"ws://h/b #0 page 0 AA=="},
             ""},
        Case{"UrlAfterMessages",
             R"({"log":{"entries":[{"_webSocketMessages":[)" + kBinary +
                 R"(],"request":{"url":"ws://late/"}}]}})",
             {"ws://late/ #0 server 1700000000123456 lAUAAMM="},
             ""},
        Case{"ExponentsOpcodeAsFloatAndEscapes",
             OneEntry(R"({"data":"lAUA\u0041MM=","opcode":2.0,"time":1.7e9,"type":"send"})"),
             {"ws://h/a #0 page 1700000000000000 lAUAAMM="},
             ""},
        Case{"TimeRoundedToMicroseconds",
             OneEntry(R"({"type":"send","time":0.0000025,"opcode":2,"data":""})"),
             {"ws://h/a #0 page 3 "},
             ""},
        Case{
            "UnknownMembersOfAnyShapeIgnored",
            OneEntry(R"({"type":"send","x":{"type":1,"data":[2]},"time":1,"opcode":2,"data":"","y":[[{}]]})"),
            {"ws://h/a #0 page 1000000 "},
            ""},
        Case{"LastOfTwoEqualMembersCounts",
             OneEntry(R"({"type":"send","time":1,"opcode":2,"data":1,"data":"AA=="})"),
             {"ws://h/a #0 page 1000000 AA=="},
             ""},
        Case{"ByteOrderMark",
             "\xEF\xBB\xBF" + OneEntry(kBinary),
             {"ws://h/a #0 server 1700000000123456 lAUAAMM="},
             ""}),
    [](const auto& param) { return param.param.name; });

// A broken message costs only itself: it is reported under its index, the next ones are read, and
// the file has no fault. One problem is given per message, so the last case names the missing
// 'type' though the time is missing and the data is a number too. Values that are not objects take
// an index as well, which makes the good message after three of them #3. In "HugeNumbers", index 3
// is absent because an opcode of 1e300 is a number, just not 2, and the oversized "size" is
// ignored as an unknown member.
INSTANTIATE_TEST_SUITE_P(
    BrokenMessages, HarReaderTest,
    ::testing::Values(
        Case{"MissingData",
             OneEntry(R"({"type":"send","time":1,"opcode":2})"),
             {"ws://h/a #0 HAR message has no 'data'"},
             ""},
        Case{"DataNotAString",
             OneEntry(R"({"type":"send","time":1,"opcode":2,"data":{"a":[1]}})"),
             {"ws://h/a #0 HAR message has a 'data' that is not a string"},
             ""},
        Case{"MissingOpcode",
             OneEntry(R"({"type":"send","time":1,"data":""})"),
             {"ws://h/a #0 HAR message has no 'opcode'"},
             ""},
        Case{"OpcodeAString",
             OneEntry(R"({"type":"send","time":1,"opcode":"2","data":""})"),
             {"ws://h/a #0 HAR message has an 'opcode' that is not a number"},
             ""},
        Case{"TypeNeitherSendNorReceive",
             OneEntry(R"({"type":"sent","time":1,"opcode":2,"data":""})"),
             {"ws://h/a #0 HAR message has a 'type' that is neither send nor receive"},
             ""},
        Case{"TypeNotAString",
             OneEntry(R"({"type":null,"time":1,"opcode":2,"data":""})"),
             {"ws://h/a #0 HAR message has a 'type' that is not a string"},
             ""},
        Case{"TimeAString",
             OneEntry(R"({"type":"send","time":"1","opcode":2,"data":""})"),
             {"ws://h/a #0 HAR message has a 'time' that is not a number"},
             ""},
        Case{"HugeNumbers",
             OneEntry(R"({"type":"send","time":1e300,"opcode":2,"data":""},)"
                      R"({"type":"send","time":123456789012345678901234567890,"opcode":2,"data":""},)"
                      R"({"type":"send","time":-1,"opcode":2,"data":""},)"
                      R"({"type":"send","time":1,"opcode":1e300,"data":""},)"
                      R"({"type":"send","time":1,"opcode":2,"data":"","size":-2e308})"),
             {"ws://h/a #0 HAR message has a 'time' out of range",
              "ws://h/a #1 HAR message has a 'time' out of range",
              "ws://h/a #2 HAR message has a 'time' out of range", "ws://h/a #4 page 1000000 "},
             ""},
        Case{"NotAnObject",
             OneEntry(R"(3,[{"type":"send"}],null,)" + kBinary),
             {"ws://h/a #0 HAR message is not an object", "ws://h/a #1 HAR message is not an object",
              "ws://h/a #2 HAR message is not an object", "ws://h/a #3 server 1700000000123456 lAUAAMM="},
             ""},
        Case{"FirstProblemInTheBrowsersOrder",
             OneEntry(R"({"data":5,"opcode":2})"),
             {"ws://h/a #0 HAR message has no 'type'"},
             ""}),
    [](const auto& param) { return param.param.name; });

// Faults end the reading. The first case cuts 87 bytes of opening, 72 of message, a comma and four
// bytes more, leaving the second message as an opening brace, a quote and "ty". Bad UTF-8 and lone
// low surrogates are reported at the opening quote of their string, offset 25 for "x", while a raw
// control character is reported where it stands, at 27. A zero byte inside the given size is
// content, not an end. Among the structural cases, an entry without messages needs no URL, but a
// URL that is not a string is a fault even there.
INSTANTIATE_TEST_SUITE_P(
    Faults, HarReaderTest,
    ::testing::Values(
        // Cut in the second message's first name: the first has printed.
        Case{"Truncated",
             OneEntry(kBinary + "," + kBinary).substr(0, 164),
             {"ws://h/a #0 server 1700000000123456 lAUAAMM="},
             "not JSON: Missing a closing quotation mark in string at byte offset 164"},
        // rapidjson refuses an exponent beyond a double's, even for a number
        // kept as text; no browser writes one.
        Case{"ExponentBeyondDouble",
             R"({"log":{"entries":[]},"x":1e400})",
             {},
             "not JSON: Number too big to be stored in double at byte offset 26"},
        Case{"Empty", "", {}, "not JSON: The document is empty at byte offset 0"},
        Case{"TrailingGarbage",
             R"({"log":{"entries":[]}} x)",
             {},
             "not JSON: The document root must not be followed by other values at byte offset 23"},
        Case{"NulAfterTheDocument",
             std::string(R"({"log":{"entries":[]}})") + '\0' + "x",
             {},
             "not JSON: The document root must not be followed by other values at byte offset 22"},
        Case{"InvalidUtf8InAString",
             R"({"log":{"entries":[],"x":"a)" + std::string("\xC3\x28") + R"("}})",
             {},
             "not JSON: Invalid UTF-8 or a lone surrogate in the string at byte offset 25"},
        // A text that stops inside a UTF-8 sequence and a string: the
        // padding is read, not what lies past it.
        Case{"EndsInsideAUtf8Sequence",
             R"({"log":{"entries":[],"x":")" + std::string("\xF3"),
             {},
             "not JSON: Missing a closing quotation mark in string at byte offset 27"},
        Case{"SurrogateInUtf8",
             R"({"log":{"entries":[],"x":")" + std::string("\xED\xA0\x80") + R"("}})",
             {},
             "not JSON: Invalid UTF-8 or a lone surrogate in the string at byte offset 25"},
        Case{"LoneLowSurrogateEscape",
             R"({"log":{"entries":[],"x":"a\uDC00b"}})",
             {},
             "not JSON: Invalid UTF-8 or a lone surrogate in the string at byte offset 25"},
        Case{"LoneLowSurrogateEscapeInAKey",
             R"({"log":{"entries":[],"\uDFFF":1}})",
             {},
             "not JSON: Invalid UTF-8 or a lone surrogate in the string at byte offset 21"},
        Case{"LoneHighSurrogateEscape",
             R"({"log":{"entries":[],"x":"\uD800"}})",
             {},
             "not JSON: The surrogate pair in string is invalid at byte offset 26"},
        Case{"SurrogatePairEscape", R"({"log":{"entries":[],"x":"\uD83D\uDE00"}})", {}, ""},
        Case{"InvalidUtf8OutsideStrings",
             "{\xC3\xA9:1}",
             {},
             "not JSON: Missing a name for object member at byte offset 1"},
        Case{"RawControlCharacterInAString",
             R"({"log":{"entries":[],"x":"a)" + std::string("\x1C") + R"(b"}})",
             {},
             "not JSON: Invalid escape character in string at byte offset 27"},
        Case{"NotANumber",
             R"({"log":{"entries":[],"x":NaN}})",
             {},
             "not JSON: Invalid value at byte offset 25"},
        Case{"TopLevelArray", "[]", {}, "not a HAR: the top level is not an object"},
        Case{"LogNotAnObject", R"({"log":[]})", {}, "not a HAR: 'log' is not an object"},
        Case{
            "EntriesNotAnArray", R"({"log":{"entries":{}}})", {}, "not a HAR: 'log.entries' is not an array"},
        Case{"EntryNotAnObject",
             R"({"log":{"entries":[{},"x"]}})",
             {},
             "not a HAR: 'log.entries[1]' is not an object"},
        Case{"MessagesNotAnArray",
             R"({"log":{"entries":[{"_webSocketMessages":{}}]}})",
             {},
             "not a HAR: 'log.entries[0]._webSocketMessages' is not an array"},
        Case{"UrlNotAString",
             R"({"log":{"entries":[{"request":{"url":7}}]}})",
             {},
             "not a HAR: 'log.entries[0].request.url' is not a string"},
        Case{"UrlMissing",
             R"({"log":{"entries":[{"request":{},"_webSocketMessages":[)" + kBinary + "]}]}}",
             {},
             "not a HAR: 'log.entries[0].request.url' is missing"},
        Case{"NoLog", R"({"Log":{}})", {}, "not a HAR: no member 'log'"},
        Case{"NoEntries", R"({"log":{"pages":[]}})", {}, "not a HAR: no member 'log.entries'"},
        Case{"MessagesBeforeTheFaultStay",
             R"({"log":{"entries":[{"request":{"url":"u"},"_webSocketMessages":[)" + kBinary + R"(]},[]]}})",
             {"u #0 server 1700000000123456 lAUAAMM="},
             "not a HAR: 'log.entries[1]' is not an object"}),
    [](const auto& param) { return param.param.name; });

// Nesting far deeper than any stack could recurse is read on the heap.
TEST(HarReaderDepthTest, DeepNestingIsNoFault) {
  // Each nested value takes two million bytes, one bracket per level on either side.
  constexpr std::size_t kDepth = 1'000'000;
  const std::string deep = std::string(kDepth, '[') + std::string(kDepth, ']');
  // The nesting stands once before "log" and once inside the entry, both under names the reader
  // does not know. It has to skip each completely and return to the right level to find the
  // message that follows.
  const Outcome outcome = Read(R"({"x":)" + deep + R"(,"log":{"entries":[{"request":{"url":"u"},"y":)" +
                               deep + R"(,"_webSocketMessages":[)" + kBinary + "]}]}}");
  // The message must still arrive with its URL and index 0, which shows that the skipped arrays
  // were not counted as messages.
  EXPECT_EQ(outcome.messages, std::vector<std::string>{"u #0 server 1700000000123456 lAUAAMM="});
  EXPECT_EQ(outcome.fault, "");
}

}  // namespace
}  // namespace wirepeek

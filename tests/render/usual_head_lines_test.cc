#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/run_packet.h"
#include "render/dump_json.h"
#include "render/dump_text.h"
#include "render/token_dump.h"
#include "render/token_extents.h"
#include "render/usual_head_tokens.h"
#include "sink/json_sink.h"
#include "sink/monochrome_terminal_sink.h"
#include "sink/output_buffer.h"
#include "sink/plain_sink.h"
#include "sink/terminal_sink.h"
#include "testing/string_device.h"
#include "walk/usual_head.h"

namespace wirepeek::testing {
namespace {

using Frame = std::vector<std::uint8_t>;

// The first line where two dumps part, or "" where they are the same.
std::string FirstDifference(const std::string& got, const std::string& expected) {
  std::size_t line = 0;
  std::size_t at = 0;
  while (at < got.size() && at < expected.size()) {
    const std::size_t end = std::min(got.find('\n', at), expected.find('\n', at));
    if (got.compare(at, end - at + 1, expected, at, end - at + 1) != 0) break;
    at = end == std::string::npos ? got.size() : end + 1;
    ++line;
  }
  if (got.size() == expected.size() && at >= got.size()) return "";
  return "line " + std::to_string(line + 1) + ":\n  got      " +
         ::testing::PrintToString(got.substr(at, 200)) + "\n  expected " +
         ::testing::PrintToString(expected.substr(at, 200));
}

// Heads in every form the walk reads at once: each integer form of topic
// id and timestamp, with edge values, and every data type code.
std::vector<Frame> HeadForms() {
  const std::vector<Frame> topics = {
      {0x05},
      {0x7f},
      {0xff},
      {0xe0},
      {0xcc, 0xc8},
      {0xcd, 0x01, 0xe9},
      {0xce, 0x80, 0x00, 0x00, 0x00},
      {0xcf, 0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
      {0xd0, 0x80},
      {0xd1, 0xff, 0xff},
      {0xd2, 0x7f, 0xff, 0xff, 0xff},
      {0xd3, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
  };
  const std::vector<Frame> timestamps = {
      {0x00},
      {0x7f},
      {0xcc, 0xff},
      {0xcd, 0x30, 0x39},
      {0xce, 0x23, 0xc3, 0x46, 0x00},
      {0xcf, 0x00, 0x00, 0x00, 0x7b, 0x49, 0xcc, 0xc9, 0x36},
      {0xcf, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
      {0xd0, 0x01},
      {0xd3, 0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
  };
  std::vector<Frame> heads;
  for (std::size_t code = 0; code <= 0x7f; ++code) {
    const Frame& topic = topics[code % topics.size()];
    const Frame& timestamp = timestamps[code % timestamps.size()];
    Frame head = {0x94};
    head.insert(head.end(), topic.begin(), topic.end());
    head.insert(head.end(), timestamp.begin(), timestamp.end());
    head.push_back(static_cast<std::uint8_t>(code));
    heads.push_back(head);
  }
  for (const Frame& topic : topics) {
    for (const Frame& timestamp : timestamps) {
      Frame head = {0x94};
      head.insert(head.end(), topic.begin(), topic.end());
      head.insert(head.end(), timestamp.begin(), timestamp.end());
      head.push_back(0x04);
      heads.push_back(head);
    }
  }
  return heads;
}

// A usual head's four lines, written in one go, must be the lines of its
// four tokens, on every text sink and as JSON: at every offset width, with the frame
// ending at the head or holding more, for a message's every kind of extent,
// and across the buffer's end, where a line is written through the sink's
// checked calls.
TEST(UsualHeadLines, WritesTheLinesItsTokensWouldHave) {
  const std::vector<Frame> forms = HeadForms();
  // Each head at the frame's start, after other heads, and at its very end.
  for (const std::size_t padding :
       {std::size_t{0}, std::size_t{40}, std::size_t{3000}, std::size_t{200000}}) {
    Frame frame(padding, 0xc0);
    struct Placed {
      std::size_t offset;
      const Frame* form;
    };
    std::vector<Placed> placed;
    for (const Frame& form : forms) {
      placed.push_back({frame.size(), &form});
      frame.insert(frame.end(), form.begin(), form.end());
    }
    placed.push_back({frame.size(), &forms.back()});
    frame.insert(frame.end(), forms.back().begin(), forms.back().end());

    std::vector<UsualHeadTokens> heads;
    std::int32_t message = 0;
    for (const Placed& at : placed) {
      // The head's values as the walk reads them.
      Frame padded = *at.form;
      padded.resize(padded.size() + UsualHead::kLongest, 0);
      MessageHead head{};
      ASSERT_NE(UsualHead::Read(padded, head), 0) << ::testing::PrintToString(*at.form);
      const auto size = [&](std::size_t from) {
        const std::uint8_t code = (*at.form)[from];
        return MessagePackCode::IsFixInt(code) ? 1 : MessagePackCode::FixedWidthTokenSize(code);
      };
      const std::int32_t topicSize = size(1);
      const std::int32_t timestampSize = size(1 + static_cast<std::size_t>(topicSize));
      for (const std::int32_t extent :
           {static_cast<std::int32_t>(at.form->size()) + 9, TokenExtents::kCut, TokenExtents::kUnmeasured}) {
        heads.push_back(
            {static_cast<std::int32_t>(at.offset), topicSize, timestampSize, ++message, extent, head});
      }
    }

    // With a line number (-l), every JSON object opens with it.
    const auto expectSame = [&]<template <typename> typename Writer, typename Sink>(
                                const char* sinkName, bool numbered, auto... sinkArguments) {
      StringDevice fast;
      StringDevice oneByOne;
      const auto fastStorage = std::make_unique<OutputBuffer::Storage>();
      const auto oneByOneStorage = std::make_unique<OutputBuffer::Storage>();
      OutputBuffer fastBuffer(fast, *fastStorage);
      OutputBuffer oneByOneBuffer(oneByOne, *oneByOneStorage);
      Sink fastSink(fastBuffer, sinkArguments...);
      Sink oneByOneSink(oneByOneBuffer, sinkArguments...);
      Writer<Sink> fastWriter(fastSink);
      Writer<Sink> oneByOneWriter(oneByOneSink);
      if (numbered) {
        fastWriter.BeginLine(LineNumber{12});
        oneByOneWriter.BeginLine(LineNumber{12});
      }
      fastWriter.BeginFrame(frame);
      oneByOneWriter.BeginFrame(frame);
      for (const UsualHeadTokens& head : heads) {
        fastWriter.UsualHead(head);
        head.ForEachToken(frame, [&](const DumpedToken& token) { oneByOneWriter.Token(token); });
      }
      fastBuffer.Flush();
      oneByOneBuffer.Flush();
      EXPECT_GT(fast.Text().size(), OutputBuffer::kCapacity * 2) << "the lines must cross the buffer's end";
      EXPECT_EQ(FirstDifference(fast.Text(), oneByOne.Text()), "")
          << sinkName << ", a frame of " << frame.size() << " bytes";
    };
    const std::string_view newline = "\n";
    expectSame.template operator()<DumpText, PlainSink>("plain", false, newline);
    expectSame.template operator()<DumpText, TerminalSink>("terminal", false, newline);
    expectSame.template operator()<DumpText, MonochromeTerminalSink>("monochrome", false, newline);
    expectSame.template operator()<DumpJson, JsonSink>("JSON", false);
    expectSame.template operator()<DumpJson, JsonSink>("JSON, numbered", true);
  }
}

// The dump as the walk reports a usual head to it, in one go, and as it
// would be if every head came token by token: the holding of a message
// until it ends, the walk ahead for a long one, and an error or a token met
// again after a head, must give the same lines.
template <typename Writer>
class TokenByToken : public TokenDump<Writer> {
 public:
  using TokenDump<Writer>::TokenDump;
  void UsualHead(std::int32_t, std::int32_t, std::int32_t, const MessageHead&) = delete;
};
static_assert(HearsUsualHeads<TokenDump<DumpText<PlainSink>>>);
static_assert(!HearsUsualHeads<TokenByToken<DumpText<PlainSink>>>);

template <template <typename> typename Dump, template <typename> typename Writer, typename Sink,
          typename... SinkArguments>
std::string DumpOf(const Frame& frame, SinkArguments... arguments) {
  StringDevice device;
  const auto storage = std::make_unique<OutputBuffer::Storage>();
  OutputBuffer buffer(device, *storage);
  Sink sink(buffer, arguments...);
  Writer<Sink> writer(sink);
  Dump<Writer<Sink>> dump(writer);
  EXPECT_TRUE(RunPacket<Dump<Writer<Sink>>>(dump, TextEncoding::Base64).PrintFrame(frame));
  buffer.Flush();
  return device.Text();
}

TEST(UsualHeadLines, HoldsAndMeasuresAsTokensOneByOneDo) {
  // Each a message with a usual head (20 bytes or more are left from it on
  // in every frame below but at a frame's end).
  const Frame scalar = {0x94, 0xcd, 0x01, 0xe9, 0xcf, 0x00, 0x00, 0x00, 0x7b,
                        0x49, 0xcc, 0xc9, 0x36, 0x04, 0xa3, 'm',  'h',  'd'};
  const Frame array = {0x94, 0x17, 0xce, 0x23, 0xc3, 0x46, 0x00, 0x12, 0x93, 0xa1, 'a', 0x90, 0xa1, 'b'};
  const Frame payload = {0x94, 0xff, 0x00, 0x05, 0xc4, 0x09, 0x82, 0xa1,
                         'k',  0x91, 0x01, 0xa1, 'j',  0x80, 0xc0};
  Frame longArray = {0x94, 0x02, 0x00, 0x12, 0xdc, 0x01, 0x2c};
  longArray.insert(longArray.end(), 300, 0x01);
  const Frame extension = {0x94, 0x03, 0x00, 0x04, 0xd4, 0x01, 0x02};
  const Frame wrongValue = {0x94, 0x04, 0x00, 0x02, 0xa1, 'x'};
  const Frame cutArray = {0x94, 0x05, 0x00, 0x12, 0x92, 0xa1};

  const std::vector<std::vector<const Frame*>> frames = {
      {&scalar, &scalar, &array, &payload, &scalar},
      {&scalar, &longArray, &scalar, &array},
      {&array, &payload, &extension, &scalar},
      {&scalar, &scalar, &wrongValue, &scalar},
      {&payload, &scalar, &array, &cutArray},
      {&scalar, &scalar, &longArray, &payload, &scalar, &scalar, &scalar},
  };
  for (const std::vector<const Frame*>& parts : frames) {
    Frame frame;
    for (const Frame* part : parts) frame.insert(frame.end(), part->begin(), part->end());
    SCOPED_TRACE(::testing::PrintToString(frame));
    const std::string text = DumpOf<TokenDump, DumpText, PlainSink>(frame, std::string_view("\n"));
    EXPECT_EQ(FirstDifference(text, DumpOf<TokenByToken, DumpText, PlainSink>(frame, std::string_view("\n"))),
              "");
    EXPECT_NE(text.find("message 2 "), std::string::npos) << text;
    EXPECT_EQ(FirstDifference(DumpOf<TokenDump, DumpJson, JsonSink>(frame),
                              DumpOf<TokenByToken, DumpJson, JsonSink>(frame)),
              "");
  }
}

}  // namespace
}  // namespace wirepeek::testing

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "testing/child_process.h"

namespace wirepeek::testing {
namespace {

// The dump of lAUAAMM= (94 05 00 00 c3), line by line, without line ends.
constexpr std::string_view kLines[] = {
    "0 +5  94                                               fixarray         message 1         bytes 0 to 4",
    "1 +1  05                                                 positive fixint  topic id          5",
    "2 +1  00                                                 positive fixint  timestamp         00:00:00",
    "3 +1  00                                                 positive fixint  data type code    0 (boolean)",
    "4 +1  c3                                                 true             value             True",
};

std::string Dump(std::string_view lineEnd) {
  std::string text;
  for (const std::string_view line : kLines) text.append(line).append(lineEnd);
  return text;
}

// --explain through the real program: every input route, CR LF unless
// --lf, -l's separators and status lines, -e's status, and colour only
// when asked for.
TEST(ExplainRoute, EveryRouteDumps) {
  const struct {
    ChildOptions options;
    std::string output;
    std::string ended;
    std::string errors{};
  } cases[] = {
      {{.arguments = {"--explain", "lAUAAMM="}}, Dump("\r\n"), "exit 0"},
      {{.arguments = {"--explain", "--lf", "-"}, .input = "lAUAAMM=\n"}, Dump("\n"), "exit 0"},
      {{.arguments = {"--explain", "--lf", "-x", "94050000c3"}}, Dump("\n"), "exit 0"},
      {{.arguments = {"--explain", "--lf", "--raw"}, .input = std::string("\x94\x05\x00\x00\xc3", 5)},
       Dump("\n"),
       "exit 0"},
      {{.arguments = {"--explain", "--lf", "-l", "-e"}, .input = "lAUAAMM=\n\nxx\n"},
       "==> line 1 <==\n" + Dump("\n") + "==> line 3 <==\nError: Base64 decode returned InvalidData\n",
       "exit 3",
       // "xx" lacks the padding that --url would add.
       "wirepeek: hint: the text may be URL-safe Base64, which --url reads\n"},
      {{.arguments = {"--explain", "--lf", "-e", "AQ=="}},
       "Error: Unexpected msgpack code 1 (positive fixint) encountered at 0\n0     01\n      ^^\n",
       "exit 3"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.options.arguments[1]);
    const ChildResult run = RunChild(test.options);
    EXPECT_EQ(run.output, test.output);
    EXPECT_EQ(run.ended, test.ended);
    EXPECT_EQ(run.errors, test.errors);
  }
}

// Colour on a terminal: the same text between colour sequences, the offset
// and bytes first, in DarkGray.
TEST(ExplainRoute, ColoursATerminal) {
  const ChildResult run = RunChild(
      {.arguments = {"--explain", "--lf", "--color=always", "lAUAAMM="}, .output = ChildOutput::Terminal()});
  EXPECT_TRUE(run.output.starts_with("\x1b[90m0 +5  94 ")) << run.output.substr(0, 40);
  std::string plain;
  for (std::size_t at = 0; at < run.output.size(); ++at) {
    if (run.output[at] == '\x1b') {
      at = run.output.find('m', at);
      continue;
    }
    plain += run.output[at];
  }
  EXPECT_EQ(plain, Dump("\n"));
}

// Colour off on a terminal: no colour, but a string's controls still shown
// as their pictures, never sent to the terminal.
TEST(ExplainRoute, ShowsControlsAsPicturesOnATerminalWithoutColour) {
  const ChildResult run =
      RunChild({.arguments = {"--explain", "--lf", "-M", "lAUABKEb"}, .output = ChildOutput::Terminal()});
  EXPECT_EQ(run.output.find('\x1b'), std::string::npos);
  EXPECT_NE(run.output.find("value             \"\xe2\x90\x9b\"\n"), std::string::npos) << run.output;
}

// A capture: the packets' tokens after the separators of --pcap, and the
// capture's own lines and errors as the text output has them.
TEST(ExplainRoute, DumpsTheMessagesOfACapture) {
  const ChildResult run =
      RunChild({.arguments = {"--explain", "--lf", "--pcap",
                              std::string(WIREPEEK_CAPTURE_FIXTURES) + "/websocket_ethernet.pcap"}});
  EXPECT_EQ(run.ended, "exit 0");
  const std::string_view expected =
      "==> frame 8, 2026-12-21 04:15:07.851892 UTC, 127.0.0.1:54716 -> 127.0.0.1:28765, stream 0, client to "
      "server <==\n"
      " 0 +9   94                                               fixarray         message 1         bytes 0 "
      "to 8\n"
      " 1 +1   01                                                 positive fixint  topic id          1\n"
      " 2 +5   ce 00 98 96 80                                     uint 32          timestamp         "
      "00:00:01\n"
      " 7 +1   02                                                 positive fixint  data type code    2 "
      "(int)\n"
      " 8 +1   2a                                                 positive fixint  value             42\n";
  EXPECT_NE(run.output.find(expected), std::string::npos) << run.output.substr(0, 600);

  const ChildResult cut =
      RunChild({.arguments = {"--explain", "--lf", "-e", "--pcap",
                              std::string(WIREPEEK_CAPTURE_FIXTURES) + "/cut_short.pcap"}});
  EXPECT_EQ(cut.ended, "exit 3");
  EXPECT_TRUE(cut.output.ends_with("\nError: Capture file cut short at 1827\n")) << cut.output;
}

}  // namespace
}  // namespace wirepeek::testing

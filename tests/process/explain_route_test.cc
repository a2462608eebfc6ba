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
  } cases[] = {
      {{.arguments = {"--explain", "lAUAAMM="}}, Dump("\r\n"), "exit 0"},
      {{.arguments = {"--explain", "--lf", "-"}, .input = "lAUAAMM=\n"}, Dump("\n"), "exit 0"},
      {{.arguments = {"--explain", "--lf", "-x", "94050000c3"}}, Dump("\n"), "exit 0"},
      {{.arguments = {"--explain", "--lf", "--raw"}, .input = std::string("\x94\x05\x00\x00\xc3", 5)},
       Dump("\n"),
       "exit 0"},
      {{.arguments = {"--explain", "--lf", "-l", "-e"}, .input = "lAUAAMM=\n\nxx\n"},
       "==> line 1 <==\n" + Dump("\n") + "==> line 3 <==\nError: Base64 decode returned InvalidData\n",
       "exit 3"},
      {{.arguments = {"--explain", "--lf", "-e", "AQ=="}},
       "Error: Unexpected msgpack code 1 (positive fixint) encountered at 0\n0     01\n      ^^\n",
       "exit 3"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.options.arguments[1]);
    const ChildResult run = RunChild(test.options);
    EXPECT_EQ(run.output, test.output);
    EXPECT_EQ(run.ended, test.ended);
    EXPECT_EQ(run.errors, "");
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

}  // namespace
}  // namespace wirepeek::testing

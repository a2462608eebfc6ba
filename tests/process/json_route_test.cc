#include <gtest/gtest.h>

#include <string>

#include "testing/child_process.h"

namespace wirepeek::testing {
namespace {

constexpr std::string_view kUpdate =
    R"({"kind":"update","topic":5,"timestamp":"00:00:00","ticks":0,"code":0,"type":"boolean","value":true})";

// --json through the real program: every input route, one object a line with
// LF, no colour even when asked for, -l's line numbers and -e's status.
// Standard output is the same; "xx" lacks the padding that --url would add.
constexpr std::string_view kUrlHint = "wirepeek: hint: the text may be URL-safe Base64, which --url reads\n";

TEST(JsonRoute, EveryRoutePrintsJsonLines) {
  const struct {
    ChildOptions options;
    std::string output;
    std::string ended;
    std::string errors{};
  } cases[] = {
      {{.arguments = {"--json", "lAUAAMM="}}, std::string(kUpdate) + "\n", "exit 0"},
      {{.arguments = {"--json", "-"}, .input = "lAUAAMM=\r\n"}, std::string(kUpdate) + "\n", "exit 0"},
      {{.arguments = {"--json", "-x", "94050000c3"}}, std::string(kUpdate) + "\n", "exit 0"},
      {{.arguments = {"--json", "--raw"}, .input = std::string("\x94\x05\x00\x00\xc3", 5)},
       std::string(kUpdate) + "\n",
       "exit 0"},
      {{.arguments = {"--json", "--color=always", "--lf", "lAUAAMM="}, .output = ChildOutput::Terminal()},
       std::string(kUpdate) + "\n",
       "exit 0"},
      {{.arguments = {"--json", "-l", "-e"}, .input = "lAUAAMM=\n\nxx\n"},
       R"({"line":1,)" + std::string(kUpdate.substr(1)) + "\n" +
           R"({"line":3,"kind":"error","message":"Base64 decode returned InvalidData"})" + "\n",
       "exit 3",
       std::string(kUrlHint)},
      {{.arguments = {"--json", "-e", "kwECAw=="}},
       R"({"kind":"error","message":"Expected array of length 4, got 3","offset":1})"
       "\n",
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

}  // namespace
}  // namespace wirepeek::testing

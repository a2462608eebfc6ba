// What reaches a terminal from the packet and from the command line: never
// a byte that the terminal would act on, whatever the colour.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "testing/child_process.h"
#include "testing/encode_base64.h"

namespace wirepeek::testing {
namespace {

// The first byte of `text` that a terminal would act on or mis-read: a
// control other than CR, LF and TAB, DEL, a C1 control raw or in UTF-8, or
// ill-formed UTF-8. Empty when there is none.
std::string FirstUnsafe(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const Utf8::Step step = Utf8::Next(text.substr(at));
    const char32_t c = step.codePoint;
    const bool control = (c < 0x20 && c != '\r' && c != '\n' && c != '\t') || (c >= 0x7f && c < 0xa0);
    if (!step.wellFormed || control) return "at byte " + std::to_string(at) + ": " + std::to_string(c);
    at += step.length;
  }
  return "";
}

// An update whose string sets the window title, then turns the text red,
// then holds a raw C1 CSI and the UTF-8 one.
std::vector<std::uint8_t> HostileUpdate() {
  const std::string_view text =
      "\x1b]0;pwned\a\x1b[31m\x9b"
      "31m\xc2\x9b"
      "31m";
  const std::string frame =
      std::string("\x94\x05\x00\x04", 4) + static_cast<char>(0xa0 | text.size()) + std::string(text);
  return {frame.begin(), frame.end()};
}

TEST(TerminalSafety, PacketTextIsVisibleOnATerminalWhateverTheColour) {
  const std::string packet = EncodeBase64(HostileUpdate());
  struct Row {
    std::vector<std::string> flags;
    std::vector<std::string> environment;
  };
  const Row kOff[] = {
      {{"-M"}, {"TERM=xterm"}},           {{"--color=never"}, {"TERM=xterm"}},
      {{}, {"TERM=xterm", "NO_COLOR=1"}}, {{}, {"TERM=dumb"}},
      {{"-C"}, {"TERM=xterm"}},
  };
  for (const Row& row : kOff) {
    for (const bool utf8 : {false, true}) {
      ChildOptions options{
          .output = ChildOutput::Terminal(), .environment = row.environment, .emptyEnvironment = true};
      options.arguments = row.flags;
      if (utf8) options.arguments.emplace_back("--utf8");
      options.arguments.push_back(packet);
      SCOPED_TRACE(::testing::PrintToString(options.arguments) + " " +
                   ::testing::PrintToString(row.environment));
      const ChildResult run = RunChild(options);
      EXPECT_EQ(run.ended, "exit 0");
      EXPECT_NE(run.output.find("pwned"), std::string::npos) << run.output;
      // Colour, where it is on, is the program's own: only its sequences.
      std::string text = run.output;
      for (std::size_t at = text.find("\x1b["); at != std::string::npos; at = text.find("\x1b[", at)) {
        const std::size_t m = text.find('m', at);
        ASSERT_LE(m - at, 4U) << text.substr(at, 8);
        text.erase(at, m + 1 - at);
      }
      EXPECT_EQ(FirstUnsafe(text), "") << run.output;
    }
  }
  // Into a pipe without colour, the bytes go as they are, as always.
  for (const bool utf8 : {false, true}) {
    const ChildResult raw = RunChild(
        {.arguments = utf8 ? std::vector<std::string>{"--utf8", packet} : std::vector<std::string>{packet}});
    EXPECT_NE(raw.output.find("\x1b]0;pwned\a\x1b[31m"), std::string::npos) << raw.output;
  }
}

TEST(TerminalSafety, MessagesShowNoControlOfTheirArguments) {
  const std::vector<std::string> kRuns[] = {
      {"--color=\x1b[31m"},
      {"--color=\x9b"
       "31m"},
      {"--\x1b]0;x\a"},
      {"-\x9b"},
      {"-\x1b"},
      {"-i", "-",
       "\xc2\x9b"
       "31m"},
      {"-l", "\x1b[31m"},
      {"--raw", "\xff\xfe\x1b"},
      {"-i", "no\x1b[31mfile"},
      {"-i",
       "\xc2\x9b"
       "2J\xff"},
      {"-i", "\x7f\x01"},
  };
  for (const std::vector<std::string>& arguments : kRuns) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const ChildResult run = RunChild({.arguments = arguments});
    EXPECT_EQ(run.ended, "exit 2");
    EXPECT_EQ(run.output, "");
    EXPECT_NE(run.errors.find('?'), std::string::npos) << run.errors;
    EXPECT_EQ(FirstUnsafe(run.errors), "") << run.errors;
  }
}

}  // namespace
}  // namespace wirepeek::testing

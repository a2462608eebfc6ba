// The command line as people type and paste it: --color without a value,
// cut long names, URL-safe Base64, hex from hex tools, and the hints that
// say what was probably meant.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/child_process.h"
#include "testing/encode_base64.h"
#include "testing/temp_dir.h"

namespace wirepeek::testing {
namespace {

const std::vector<std::uint8_t> kUpdate = {0x94, 0x05, 0x00, 0x00, 0xc3};  // update 5, True
// Bytes whose Base64 holds "+" and "/", the two characters URLs replace,
// and needs padding.
const std::vector<std::uint8_t> kRtt = {0x94, 0xff, 0x2a, 0x02, 0xcf, 0x00, 0x06, 0x0a,
                                        0x24, 0x18, 0x20, 0x22, 0x40, 0xfb, 0xff, 0xbf};

// The URL-safe form of standard Base64, without its padding.
std::string UrlSafe(std::string text) {
  // `text` is a copy, so it can be changed in place.
  for (char& c : text) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  // Padding stands only at the end, so the first "=" ends the text. Without one, find gives npos
  // and substr keeps everything: "lAUAAMM=" becomes "lAUAAMM", which stays as it is.
  return text.substr(0, text.find('='));
}

ChildResult RunArguments(std::vector<std::string> arguments) {
  return RunChild({.arguments = std::move(arguments)});
}

// Each row runs the program twice, as typed and in canonical form, and wants the same output,
// errors and status.
TEST(CommandLine, TypedAndPastedFormsPrintWhatTheCanonicalOnePrints) {
  const std::string rtt = EncodeBase64(kRtt);
  // These two checks keep the --url rows meaningful: without "+" or "/" and padding, UrlSafe would
  // return its input unchanged. The 16 bytes of kRtt are five groups of three and one byte over,
  // so their Base64 ends in "==".
  ASSERT_NE(rtt.find_first_of("+/"), std::string::npos);
  ASSERT_NE(rtt.find('='), std::string::npos);
  const struct {
    std::vector<std::string> typed;
    std::vector<std::string> canonical;
  } kRows[] = {
      {{"--color", "lAUAAMM="}, {"--color=always", "lAUAAMM="}},
      {{"--colour", "lAUAAMM="}, {"--color=always", "lAUAAMM="}},
      {{"--jso", "lAUAAMM="}, {"--json", "lAUAAMM="}},
      {{"--co=never", "--ex", "lAUAAMM="}, {"--color=never", "--exit-status", "lAUAAMM="}},
      {{"--url", UrlSafe(rtt)}, {rtt}},
      {{"--url", rtt}, {rtt}},
      {{"--url", "lAUAAMM"}, {"lAUAAMM="}},
      {{"--ur", "lAUAAMM="}, {"lAUAAMM="}},
      {{"-x", "0x94 0x05 0x00 0x00 0xc3"}, {"-x", "94050000c3"}},
      {{"-x", "0x940500 00C3"}, {"-x", "94050000c3"}},
      {{"-x", "\\x94\\x05\\x00\\x00\\xc3"}, {"-x", "94050000c3"}},
      {{"-x", "94:05:00:00:c3"}, {"-x", "94050000c3"}},
      {{"-x", "94-05-00-00-c3"}, {"-x", "94050000c3"}},
      {{"-x", "0x94, 0x05, 0x00, 0x00, 0xc3"}, {"-x", "94050000c3"}},
  };
  for (const auto& row : kRows) {
    // The leading :: is needed, since inside this namespace plain `testing` means
    // wirepeek::testing, not the namespace of GoogleTest.
    SCOPED_TRACE(::testing::PrintToString(row.typed));
    const ChildResult typed = RunArguments(row.typed);
    const ChildResult canonical = RunArguments(row.canonical);
    EXPECT_EQ(typed.output, canonical.output);
    EXPECT_EQ(typed.errors, canonical.errors);
    EXPECT_EQ(typed.ended, canonical.ended);
    // Two runs that fail in the same way would also be equal, so the output must show that the
    // packet was decoded: "RTT" for the kRtt rows, the JSON literal "true" for --jso and "True"
    // for the others.
    EXPECT_NE(typed.output.find(row.canonical.back() == rtt ? "RTT"
                                : row.typed[0] == "--jso"   ? "true"
                                                            : "True"),
              std::string::npos)
        << typed.output;
  }
  // Without --url, Base64 stays strict.
  EXPECT_EQ(RunArguments({UrlSafe(rtt)}).output, "Error: Base64 decode returned InvalidData\r\n");
  // The same text that decodes in the --url row above fails here for want of its padding.
  EXPECT_EQ(RunArguments({"lAUAAMM"}).output, "Error: Base64 decode returned InvalidData\r\n");
  // A value belongs to --color only after "=". As a word of its own, "never" is taken as the
  // packet, and it is no valid Base64.
  EXPECT_EQ(RunArguments({"--color", "never"}).output, "Error: Base64 decode returned InvalidData\r\n");
}

// Rows with an empty `errors` are those where no hint may appear: --url is already given, the
// input is hex, the text holds a character of neither Base64 alphabet, or it decodes.
TEST(CommandLine, HintsGoToStandardErrorAndLeaveTheOutput) {
  const TempDir dir;
  const std::string file = dir.Write("packet.txt", "lAUAAMM=");
  const std::string url = "wirepeek: hint: the text may be URL-safe Base64, which --url reads\n";
  const struct {
    ChildOptions options;
    std::string errors;
  } kRows[] = {
      {{.arguments = {"lAU-AMM"}}, url},
      {{.arguments = {"lAU_AMM="}}, url},
      {{.arguments = {"lAUAAM"}}, url},
      {{.arguments = {"-l"}, .input = "QQ\nlA-\nQQ\n"}, url},  // once a run
      {{.arguments = {"-"}, .input = "lAU_"}, url},
      {{.arguments = {"--url", "lAU-AMM"}}, ""},
      {{.arguments = {"-x", "QQ"}}, ""},
      {{.arguments = {"lAUA.AMM="}}, ""},
      {{.arguments = {"lAUAAMM="}}, ""},
      {{.arguments = {file}},
       "wirepeek: hint: " + file + " is a file; -i " + file + " reads the packet from it\n"},
      {{.arguments = {}, .input = "lAUAAMM="}, "wirepeek: hint: - reads the packet from standard input\n"},
      {{.arguments = {"-C"}, .input = ""}, "wirepeek: hint: - reads the packet from standard input\n"},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(::testing::PrintToString(row.options.arguments));
    const ChildResult run = RunChild(row.options);
    EXPECT_EQ(run.errors, row.errors);
    // A hint doesn't change the status, and neither does the decoding error that comes with some
    // of these rows.
    EXPECT_EQ(run.ended, "exit 0");
  }
  // The usage line stays, and nothing waits for the input.
  const ChildResult usage = RunChild({.input = "lAUAAMM="});
  EXPECT_EQ(usage.output, "Usage: wirepeek [base64 encoded packet]\r\n");
}

// A cut name works only while it fits a single option, as --jso does above. With several
// candidates nothing is decoded: the error lists them and the status is 2.
TEST(CommandLine, CutNamesThatFitSeveralOptionsAreAnError) {
  const ChildResult run = RunArguments({"--h"});
  EXPECT_EQ(run.errors,
            "wirepeek: option '--h' is ambiguous; possibilities: '--help' '--hex' '--har'\n"
            "Try 'wirepeek --help' for more information.\n");
  EXPECT_EQ(run.ended, "exit 2");
  EXPECT_EQ(run.output, "");
}

}  // namespace
}  // namespace wirepeek::testing

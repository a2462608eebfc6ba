/*
 * Runs the program as a child process and compares its standard output, standard error and exit
 * status with exact texts. Each test goes through a table whose rows hold arguments, sometimes
 * standard input, and the expected result. They cover which messages the selecting options print,
 * how --field names packets, and what is refused. A row expects exit 0 for a run that went
 * through, 3 when -e met a printed error, and 2 for a refusal.
 */
#include <gtest/gtest.h>

#include <string>

#include "testing/child_process.h"

namespace wirepeek::testing {
namespace {

// Packets that show the selection's rules: a fatal error in message 5
// before message 7; a nil key inside message 5's raw payload (the run goes
// on) before message 7; and 7 before 5, both fine.
constexpr std::string_view kFatalFirst = "lAUABsOUBwAAww==";
// The nil key spoils only its own message, so this one packet can yield kCutKeyFive or kSeven,
// depending on the selection.
constexpr std::string_view kCutKeyFirst = "lAUABcQDgcABlAcAAMI=";
constexpr std::string_view kBothFine = "lAcAAMOUBQAAwg==";

constexpr std::string_view kSeven = "Packet update '7' at 00:00:00:\nTopic set to: False\n";
constexpr std::string_view kCutKeyFive =
    "Packet update '5' at 00:00:00:\n{\nError: Unexpected Nil while reading key at 7\n\n";
constexpr std::string_view kInvalidFive =
    "Packet update '5' at 00:00:00:\nError: Invalid data type '6' at 4\n";

struct SelectionCase {
  std::vector<std::string> arguments;
  std::string input;
  std::string output;
  std::string ended;
};

// What prints and what does not: an unselected message is read as far as
// it would be printed, so its fatal error still ends the packet unseen; an
// error outside a message always prints; -l's separator comes only with
// something of its packet; -e counts only what printed.
TEST(Selection, PrintsOnlyTheSelectedMessages) {
  const SelectionCase cases[] = {
      {{"--topic=7", std::string(kFatalFirst)}, "", "", "exit 0"},
      {{"--topic=7", std::string(kCutKeyFirst)}, "", std::string(kSeven), "exit 0"},
      {{"--topic=7", "-e", std::string(kCutKeyFirst)}, "", std::string(kSeven), "exit 0"},
      {{"--errors", "-e", std::string(kCutKeyFirst)}, "", std::string(kCutKeyFive), "exit 3"},
      {{"--errors", "-e", std::string(kBothFine)}, "", "", "exit 0"},
      {{"--errors", std::string(kFatalFirst)}, "", std::string(kInvalidFive), "exit 0"},
      {{"--kind=rtt", "kwECAw=="}, "", "Error: Expected array of length 4, got 3 at 1\n", "exit 0"},
      {{"--type=raw", "--topic=5", std::string(kCutKeyFirst)}, "", std::string(kCutKeyFive), "exit 0"},
      {{"--type=boolean", "--topic=5", std::string(kCutKeyFirst)}, "", "", "exit 0"},
      {{"-l", "--topic=5", "-e"},
       std::string(kBothFine) + "\n\n" + std::string(kFatalFirst) + "\n!!\n" + std::string(kCutKeyFirst) +
           "\n",
       "==> line 1 <==\nPacket update '5' at 00:00:00:\nTopic set to: False\n==> line 3 <==\n" +
           std::string(kInvalidFive) +
           "==> line 4 <==\nError: Base64 decode returned InvalidData\n==> line 5 <==\n" +
           std::string(kCutKeyFive),
       "exit 3"},
      {{"-l", "--topic=7"},
       std::string(kFatalFirst) + "\n" + std::string(kCutKeyFirst) + "\n",
       "==> line 2 <==\n" + std::string(kSeven),
       "exit 0"},
  };
  for (const SelectionCase& test : cases) {
    // --lf comes ahead of each row's own arguments, so the expected texts can end their lines with
    // a plain LF.
    ChildOptions options{.arguments = {"--lf"}, .input = test.input};
    options.arguments.insert(options.arguments.end(), test.arguments.begin(), test.arguments.end());
    SCOPED_TRACE(::testing::PrintToString(options.arguments));
    const ChildResult run = RunChild(options);
    EXPECT_EQ(run.output, test.output);
    EXPECT_EQ(run.ended, test.ended);
    EXPECT_EQ(run.errors, "");
  }
}

// --field=2: the packet from the second field of each line, named by the
// others in the separator (as UTF-8), in JSON's "fields" and in CSV's line
// column; a line without the field is one error line, and the run goes on.
TEST(TrafficOptions, FieldNamesEachPacketByTheOtherFields) {
  // Fields are split at spaces or tabs, and the CR before a line's LF is not part of a field. The
  // empty third line yields nothing. The fourth has only the field 3, its leading spaces making no
  // empty field, so it becomes the error line.
  const std::string log = "1 lAUAAMM= caf\xc3\xa9\n2\tkwECAw==\r\n\n  3  \n";
  const struct {
    std::vector<std::string> arguments;
    std::string output;
  } cases[] = {
      {{"--field=2", "--lf"},
       "==> 1 caf\xc3\xa9 <==\nPacket update '5' at 00:00:00:\nTopic set to: True\n==> 2 <==\n"
       "Error: Expected array of length 4, got 3 at 1\n==> 3 <==\nError: Line has no field 2\n"},
      {{"--field=2", "--json"},
       "{\"fields\":[\"1\",\"caf\xc3\xa9\"],\"kind\":\"update\",\"topic\":5,\"timestamp\":\"00:00:00\","
       "\"ticks\":0,"
       "\"code\":0,\"type\":\"boolean\",\"value\":true}\n"
       "{\"fields\":[\"2\"],\"kind\":\"error\",\"message\":\"Expected array of length 4, got "
       "3\",\"offset\":1}\n"
       "{\"fields\":[\"3\"],\"kind\":\"error\",\"message\":\"Line has no field 2\"}\n"},
      {{"--field=2", "--csv", "--kind=rtt"},
       "line,topic,ticks,timestamp,type,index,value\r\n2,,,,error,,\"Expected array of length 4, got 3\"\r\n"
       "3,,,,error,,Line has no field 2\r\n"},
      {{"--field=2", "--topic=5", "--lf"},
       "==> 1 caf\xc3\xa9 <==\nPacket update '5' at 00:00:00:\nTopic set to: True\n==> 2 <==\n"
       "Error: Expected array of length 4, got 3 at 1\n==> 3 <==\nError: Line has no field 2\n"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(::testing::PrintToString(test.arguments));
    const ChildResult run = RunChild({.arguments = test.arguments, .input = log});
    EXPECT_EQ(run.output, test.output);
    EXPECT_EQ(run.ended, "exit 0");
    EXPECT_EQ(run.errors, "");
  }
}

TEST(TrafficOptions, RefusesWhatTheyCannotRead) {
  // An option repeated in another form, as --kind=rtt and --kind update, still counts as given
  // twice. Lists allow no empty item and ranges must not run backwards, as 9-7 does.
  // 9223372036854775808 is 2^63, one more than a signed 64-bit integer holds. Fields count from 1,
  // so 0 is refused.
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"--topic=7", "--topic=8"}, "wirepeek: option '--topic' may be given only once"},
      {{"--kind=rtt", "--kind", "update"}, "wirepeek: option '--kind' may be given only once"},
      {{"--type=int", "--type=str"}, "wirepeek: option '--type' may be given only once"},
      {{"--type=6"}, "wirepeek: invalid argument '6' for '--type'"},
      {{"--type=256"}, "wirepeek: invalid argument '256' for '--type'"},
      {{"--type=string"}, "wirepeek: invalid argument 'string' for '--type'"},
      {{"--type=int,"}, "wirepeek: invalid argument 'int,' for '--type'"},
      {{"--kind=request"}, "wirepeek: invalid argument 'request' for '--kind'"},
      {{"--topic=9-7"}, "wirepeek: invalid argument '9-7' for '--topic'"},
      {{"--topic=1,,2"}, "wirepeek: invalid argument '1,,2' for '--topic'"},
      {{"--topic=x"}, "wirepeek: invalid argument 'x' for '--topic'"},
      {{"--topic=9223372036854775808"}, "wirepeek: invalid argument '9223372036854775808' for '--topic'"},
      {{"--topic="}, "wirepeek: invalid argument '' for '--topic'"},
      {{"--errors=yes"}, "wirepeek: option '--errors' doesn't allow an argument"},
      {{"--stats=csv"}, "wirepeek: invalid argument 'csv' for '--stats'"},
      {{"--stats=tsv", "--json"}, "wirepeek: options '--stats=tsv' and '--json' cannot be combined"},
      {{"--csv", "--json"}, "wirepeek: options '--csv' and '--json' cannot be combined"},
      {{"--csv", "--stats"}, "wirepeek: options '--csv' and '--stats' cannot be combined"},
      {{"--field=0"}, "wirepeek: invalid argument '0' for '--field'"},
      {{"--field=2x"}, "wirepeek: invalid argument '2x' for '--field'"},
  };
  for (const auto& test : cases) {
    ChildOptions options{.arguments = test.arguments};
    // This packet decodes without error in the test above, so the refusal can only come from the
    // options.
    options.arguments.emplace_back("lAUAAMM=");
    SCOPED_TRACE(::testing::PrintToString(options.arguments));
    const ChildResult run = RunChild(options);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.ended, "exit 2");
    EXPECT_EQ(run.errors, test.error + "\nTry 'wirepeek --help' for more information.\n");
  }
}

// Nothing reaches standard output when the input cannot be read, not even
// CSV's header row; --merge-stats names the line it cannot take.
TEST(TrafficOptions, RunsThatCannotReadTheirInputPrintNothing) {
  const struct {
    ChildOptions options;
    // The full text with its line ends, because only the clash of options is followed by the
    // --help hint.
    std::string error;
  } cases[] = {
      {{.arguments = {"--csv", "-i", "/nonexistent/log"}},
       "wirepeek: /nonexistent/log: No such file or directory\n"},
      {{.arguments = {"--stats", "-l", "-i", "/nonexistent/log"}},
       "wirepeek: /nonexistent/log: No such file or directory\n"},
      {{.arguments = {"--merge-stats", "-"}, .input = "{\"kind\":\"totals\"}\n"},
       "wirepeek: standard input:1: not a line of --stats --json output\n"},
      {{.arguments = {"--merge-stats"},
        .input = "{\"kind\":\"topic\",\"topic\":-1,\"messages\":1,\"types\":{\"int\":1},\"bytes\":5,"
                 "\"errors\":0}\n"},
       "wirepeek: standard input: ends inside a run\n"},
      {{.arguments = {"--merge-stats", "-l"}},
       "wirepeek: options '--merge-stats' and '--lines' cannot be combined\n"
       "Try 'wirepeek --help' for more information.\n"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(::testing::PrintToString(test.options.arguments));
    const ChildResult run = RunChild(test.options);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.ended, "exit 2");
    EXPECT_EQ(run.errors, test.error);
  }
}

}  // namespace
}  // namespace wirepeek::testing

/*
 * Tests the console form of the program twice over: in this process through ConsoleProgram::Main
 * and a recording console, then as a child process through RunChild. The in-process tests compare
 * pieces of text with their colour, or just the text where colour does not matter. The child test
 * adds what only a real process shows: the bytes on each stream and how it ended. Both compare
 * against the same constants, whose lines end in CR LF.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "testing/child_process.h"
#include "testing/console_program.h"
#include "testing/packet.h"

namespace wirepeek::testing {
namespace {

const std::string kUsage = "Usage: wirepeek [base64 encoded packet]\r\n";
const std::string kInvalidData = "Error: Base64 decode returned InvalidData\r\n";
const std::string kOneUpdate = "Packet update '5' at 00:00:00:\r\nTopic set to: True\r\n";

RecordingConsole RunWithArguments(std::vector<std::string_view> args) {
  RecordingConsole console;
  ConsoleProgram::Main(args, console);
  return console;
}

// The program's own lines are written in the colour already in force.
TEST(Entry, NoArgumentPrintsTheUsageLineOnly) {
  const RecordingConsole console = RunWithArguments({});
  EXPECT_EQ(console.Pieces(), (std::vector<Piece>{{std::nullopt, kUsage}}));
  EXPECT_EQ(console.Color(), std::nullopt);
}

// The last row starts with the whole packet that OnlyTheFirstArgumentIsRead decodes, so output
// written before the decode had finished would show up here.
TEST(Entry, InvalidBase64PrintsTheStatusLineOnly) {
  const char* const kArguments[] = {
      "QQ",
      "QUJ",
      "QQ=",
      "QQ==QQ==",
      "QQ===",
      "QUJD QQ==x",
      "QUJD\f",
      "QU\vJD",
      // Whatever a failed decode wrote before it failed is dropped too.
      "lAUAAMM=QQ==",
  };
  for (const char* argument : kArguments) {
    SCOPED_TRACE(argument);
    const RecordingConsole console = RunWithArgument(argument);
    EXPECT_EQ(console.Pieces(), (std::vector<Piece>{{std::nullopt, kInvalidData}}));
    EXPECT_EQ(console.Color(), std::nullopt);
  }
}

// An empty or blank argument is neither invalid data nor a missing packet, so neither the status
// line nor the usage line may appear.
TEST(Entry, EmptyFramePrintsNothing) {
  for (const char* argument : {"", " ", "\t\r\n ", "  \n\n"}) {
    SCOPED_TRACE(argument);
    const RecordingConsole console = RunWithArgument(argument);
    EXPECT_TRUE(console.Pieces().empty());
    EXPECT_EQ(console.Color(), std::nullopt);
  }
}

TEST(Entry, OnlyTheFirstArgumentIsRead) {
  EXPECT_EQ(RunWithArguments({"lAUAAMM="}).Text(), kOneUpdate);
  EXPECT_EQ(RunWithArguments({"lAUAAMM=", "QQ", ""}).Text(), kOneUpdate);
  EXPECT_EQ(RunWithArguments({"QQ", "lAUAAMM="}).Text(), kInvalidData);
  EXPECT_EQ(RunWithArguments({"", "lAUAAMM="}).Text(), "");
}

TEST(Entry, BinaryWritesExactBytesAndExitsWithZero) {
  struct Row {
    std::vector<std::string> args;
    std::string out;
  };
  const Row kRows[] = {
      {{}, kUsage}, {{"QQ"}, kInvalidData}, {{"QUJD\x0b"}, kInvalidData},
      {{""}, ""},   {{" \t"}, ""},          {{"QQ", "lAUAAMM="}, kInvalidData},
  };
  for (const Row& row : kRows) {
    // The empty check comes first because args[0] does not exist in the row without arguments.
    SCOPED_TRACE(row.args.empty() ? "(no argument)" : "\"" + row.args[0] + "\"");
    const ChildResult run = RunChild({.arguments = row.args});
    EXPECT_EQ(run.output, row.out);
    // Hints leave standard output as it is: for no packet, and for "QQ",
    // which lacks the padding that --url would add.
    EXPECT_EQ(run.errors, row.args.empty() ? "wirepeek: hint: - reads the packet from standard input\n"
                          : row.args[0] == "QQ"
                              ? "wirepeek: hint: the text may be URL-safe Base64, which --url reads\n"
                              : "");
    // A missing packet and invalid data also end with status 0, so only the text tells them apart
    // from success.
    EXPECT_EQ(run.ended, "exit 0");
  }
}

}  // namespace
}  // namespace wirepeek::testing

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "testing/child_process.h"
#include "testing/frame_pieces.h"
#include "testing/read_all.h"

namespace wirepeek::testing {
namespace {

// Runs the real program on `args` with no environment; standard output
// goes to `outFd`, or to a pipe when `outFd` is -1.
ChildResult RunProgram(const std::vector<std::string>& args, int outFd = -1) {
  return RunChild({.arguments = args,
                   .output = outFd < 0 ? ChildOutput::Pipe() : ChildOutput::Into(outFd),
                   .emptyEnvironment = true});
}

// With a hint on standard error for no packet and for "QQ", which lacks the
// padding that --url would add; standard output is as it always was.
void ExpectOutput(const std::vector<std::string>& args, const std::string& expected) {
  const ChildResult finished = RunProgram(args);
  EXPECT_EQ(finished.output, expected);
  EXPECT_EQ(finished.errors, args.empty() ? "wirepeek: hint: - reads the packet from standard input\n"
                             : args[0] == "QQ"
                                 ? "wirepeek: hint: the text may be URL-safe Base64, which --url reads\n"
                                 : "");
  EXPECT_EQ(finished.ended, "exit 0");
}

TEST(BinaryOutput, WritesPlainTextWithCrLfToAPipe) {
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{}, "Usage: wirepeek [base64 encoded packet]\r\n"},
      {{"lAUAAMM="}, "Packet update '5' at 00:00:00:\r\nTopic set to: True\r\n"},
      {{"lAUAAMM=", "kwECAw=="}, "Packet update '5' at 00:00:00:\r\nTopic set to: True\r\n"},
      {{"lP8BAgA="}, "RTT response to client @ 01/01/1970 00:00:00 +00:00 with 00:00:00.0000001\r\n"},
      {{"kwECAw=="}, "Error: Expected array of length 4, got 3 at 1\r\n"},
      {{"lP8ABsM="}, "RTT request from client @ Error: Invalid data type '6' at 4\r\n"},
      {{"QQ"}, "Error: Base64 decode returned InvalidData\r\n"},
      {{""}, ""},
      {{EncodeBase64({0x94, 0x01, 0x00, 0x11, 0x95, 0x01, 0xa2, 0x61, 0x62, 0x81, 0xa1, 0x6b,
                      0xc0, 0x90, 0xca, 0x40, 0x20, 0x00, 0x00, 0x94, 0x02, 0x00, 0x00, 0xc1})},
       "Packet update '1' at 00:00:00:\r\n"
       "[\r\n"
       " 1,\r\n"
       " \"ab\",\r\n"
       " {\r\n"
       "  k: null\r\n"
       " },\r\n"
       " [],\r\n"
       " 2.5\r\n"
       "]\r\n"
       "Packet update '2' at 00:00:00:\r\n"
       "Error: Unexpected msgpack code 193 ((never used)) encountered at 24\r\n"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.args.empty() ? "no argument" : test.args[0]);
    ExpectOutput(test.args, test.out);
  }
}

// Each byte is the character of its code, which goes out as UTF-8; control
// characters pass unchanged when the output is no terminal.
TEST(BinaryOutput, WritesStringBytesAsUtf8Characters) {
  static const char kText[] =
      "Packet update '5' at 00:00:00:\r\nTopic set to: \"A\xc3\xa9\0\n\x7f\xc3\xbf\"\r\n";
  ExpectOutput({EncodeBase64({0x94, 0x05, 0x00, 0x04, 0xa6, 0x41, 0xe9, 0x00, 0x0a, 0x7f, 0xff})},
               std::string(kText, sizeof kText - 1));
}

// Output many times larger than any buffer, with two-byte characters across
// every boundary, arrives whole and in order.
TEST(BinaryOutput, WritesLongOutputWhole) {
  const std::size_t length = 70001;
  ByteVector frame = {0x94, 0x05, 0x00, 0x04, 0xdb, 0x00, 0x01, 0x11, 0x71};
  frame.resize(frame.size() + length, 0xe9);
  std::string expected = "Packet update '5' at 00:00:00:\r\nTopic set to: \"";
  for (std::size_t i = 0; i < length; ++i) expected += "\xc3\xa9";
  expected += "\"\r\n";
  ExpectOutput({EncodeBase64(frame)}, expected);

  const std::size_t levels = 3000;
  frame = Concat({{0x94, 0x01, 0x00, 0x11}, ByteVector(levels, 0x91), {0x01}});
  expected = "Packet update '1' at 00:00:00:\r\n";
  for (std::size_t level = 0; level < levels; ++level) expected += "[\r\n" + std::string(level + 1, ' ');
  expected += "1";
  for (std::size_t level = levels; level-- > 0;) expected += "\r\n" + std::string(level, ' ') + "]";
  expected += "\r\n";
  ExpectOutput({EncodeBase64(frame)}, expected);
}

TEST(BinaryOutput, WritesTheSameTextToAFile) {
  char path[] = "/tmp/wirepeek-output-XXXXXX";
  const int file = ::mkstemp(path);
  ASSERT_GE(file, 0);
  ::unlink(path);
  const ChildResult finished = RunProgram({"lAUAAMMB"}, file);
  ::lseek(file, 0, SEEK_SET);
  const std::string written = ReadAll(file);
  ::close(file);
  EXPECT_EQ(written,
            "Packet update '5' at 00:00:00:\r\nTopic set to: True\r\n"
            "Error: Unexpected msgpack code 1 (positive fixint) encountered at 5\r\n");
  EXPECT_EQ(finished.errors, "");
  EXPECT_EQ(finished.ended, "exit 0");
}

}  // namespace
}  // namespace wirepeek::testing

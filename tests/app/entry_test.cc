/*
 * Tests the program's entry point at two levels. The first tests call Program::Main in this
 * process with a recording console, so both the text and the colour of what was written can be
 * compared. The last test starts the built binary through RunBinary, which returns what reached
 * standard output and standard error together with the exit status. Both levels share the expected
 * texts, which end their lines in CR LF.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "tests/support/packet.h"
#include "tests/support/read_all.h"

namespace wirepeek::testing {
namespace {

const std::string kUsage = "Usage: wirepeek [base64 encoded packet]\r\n";
const std::string kInvalidData = "Error: Base64 decode returned InvalidData\r\n";
const std::string kOneUpdate = "Packet update '5' at 00:00:00:\r\nTopic set to: True\r\n";

RecordingConsole RunWithArguments(std::vector<std::string_view> args) {
  RecordingConsole console;
  Program::Main(args, console);
  return console;
}

// The program's own lines are written in the colour already in force.
TEST(Entry, NoArgumentPrintsTheUsageLineOnly) {
  const RecordingConsole console = RunWithArguments({});
  EXPECT_EQ(console.Pieces(), (std::vector<Piece>{{std::nullopt, kUsage}}));
  EXPECT_EQ(console.Color(), std::nullopt);
}

// The rows cover missing padding ("QQ", "QUJ", "QQ="), too much of it ("QQ===") and characters
// after it ("QQ==QQ=="). Form feed and vertical tab are refused, although the next test shows that
// space, tab, CR and LF alone give an empty frame.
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

struct BinaryRun {
  std::string out;
  std::string err;
  int status;  // the exit status, or -1 when the process did not exit
};

std::string ReadAndClose(int fd) {
  std::string text = ReadAll(fd);
  close(fd);
  return text;
}

// Runs the built program with standard output and standard error on pipes.
BinaryRun RunBinary(const std::vector<std::string>& args) {
  std::vector<char*> argv = {const_cast<char*>(WIREPEEK_BINARY)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  // execv takes no length, so the null pointer marks the end of the list. The argument pointers
  // borrow from args, which outlives this call.
  argv.push_back(nullptr);

  int out[2];
  int err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {"", "pipe failed", -1};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(out[1]);
    close(err[0]);
    close(err[1]);
    execv(argv[0], argv.data());
    // Reached only if execv fails. _exit skips the exit handlers and stdio buffers copied from the
    // test process, and 127 cannot pass for the expected 0.
    _exit(127);
  }
  // The parent must drop its own write ends, since a pipe gives end of file only once no writer is
  // left; reading to the end would otherwise hang.
  close(out[1]);
  close(err[1]);
  // The outputs are a few lines, well within a pipe's buffer, so reading one
  // after the other cannot block the child.
  BinaryRun run{ReadAndClose(out[0]), ReadAndClose(err[0]), -1};
  int wstatus = 0;
  if (waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
  return run;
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
    SCOPED_TRACE(row.args.empty() ? "(no argument)" : "\"" + row.args[0] + "\"");
    const BinaryRun run = RunBinary(row.args);
    EXPECT_EQ(run.out, row.out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
  }
}

}  // namespace
}  // namespace wirepeek::testing

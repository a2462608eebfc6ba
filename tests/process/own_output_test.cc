// An input that is the file the output goes to: refused as cat refuses it,
// before a run that would read its own output until the disk is full.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/child_process.h"
#include "testing/read_all.h"
#include "testing/temp_dir.h"

namespace wirepeek::testing {
namespace {

constexpr std::string_view kLog = "lAUAAMM=\nlAUAAMM=\n";

TEST(OwnOutput, InputFileThatIsTheOutputIsRefused) {
  const struct {
    std::vector<std::string> arguments;
    bool fromStandardInput;
    int outputFlags;
  } kRuns[] = {
      {{"-l", "-i"}, false, O_APPEND},
      {{"-i"}, false, O_APPEND},
      {{"-l"}, true, O_APPEND},
      {{"-"}, true, O_APPEND},
      {{"--encode", "-i"}, false, O_APPEND},
      // Written over from its start, the file is not empty: still its own input.
      {{"-l", "-i"}, false, 0},
  };
  for (const auto& run : kRuns) {
    const TempDir dir;
    const std::string path = dir.Write("log", kLog);
    ChildOptions options{.arguments = run.arguments};
    if (!run.fromStandardInput) options.arguments.push_back(path);
    const int input = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const int output = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | run.outputFlags);
    ASSERT_GE(input, 0);
    ASSERT_GE(output, 0);
    if (run.fromStandardInput) options.inputFd = input;
    options.output = ChildOutput::Into(output);
    SCOPED_TRACE(::testing::PrintToString(options.arguments) + (run.fromStandardInput ? " < log" : ""));
    const ChildResult result = RunChild(options);
    ::close(output);
    ::lseek(input, 0, SEEK_SET);
    EXPECT_EQ(ReadAll(input), kLog);
    ::close(input);
    EXPECT_EQ(result.errors, "wirepeek: " + (run.fromStandardInput ? std::string("standard input") : path) +
                                 ": input file is output file\n");
    EXPECT_EQ(result.ended, "exit 2");
  }
}

// Another file, or the same one emptied by the shell's '>', is no error.
TEST(OwnOutput, OtherOrEmptiedFileIsWritten) {
  const TempDir dir;
  const std::string log = dir.Write("log", kLog);
  const std::string other = dir.Write("other", "");
  const int output = ::open(other.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  const ChildResult result = RunChild({.arguments = {"-l", "-i", log}, .output = ChildOutput::Into(output)});
  ::close(output);
  EXPECT_EQ(result.ended, "exit 0");
  const int written = ::open(other.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_NE(ReadAll(written).find("Topic set to: True"), std::string::npos);
  ::close(written);

  const std::string emptied = dir.Write("emptied", "");
  const int same = ::open(emptied.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  const ChildResult empty = RunChild({.arguments = {"-l", "-i", emptied}, .output = ChildOutput::Into(same)});
  ::close(same);
  EXPECT_EQ(empty.ended, "exit 0");
  EXPECT_EQ(empty.errors, "");
}

}  // namespace
}  // namespace wirepeek::testing

/*
 * Starts the real program as a child process and checks the exact bytes it writes, its standard
 * error and its exit status. One helper spawns the program, reads its pipes until they close and
 * then collects the status; a second one adds the checks for runs that write to a pipe. The tests
 * build MessagePack frames by hand, pass them as Base64 arguments and spell out the expected text,
 * CR LF included.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/app/frame_pieces.h"
#include "tests/support/read_all.h"

namespace wirepeek::testing {
namespace {

struct Finished {
  std::string out;
  std::string err;
  int status = -1;  // the exit status; -1 when the process did not exit
};

// Runs the real program on `args`. Standard output goes to `outFd`, or to a
// pipe that is read back when `outFd` is -1; standard error to a pipe.
Finished RunProgram(const std::vector<std::string>& args, int outFd = -1) {
  int out[2] = {-1, -1};
  int err[2];
  // Close-on-exec, so that the program holds only the ends it is given.
  EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
  if (outFd < 0) {
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    outFd = out[1];
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicates do not carry the close-on-exec flag, so they stay open in the program while the
  // original descriptors close.
  posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  std::vector<char*> argv = {const_cast<char*>(WIREPEEK_BINARY)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // With an empty environment, the output cannot depend on variables set where the tests run.
  char* const environment[] = {nullptr};
  pid_t pid;
  const int spawned = posix_spawn(&pid, WIREPEEK_BINARY, &actions, nullptr, argv.data(), environment);
  posix_spawn_file_actions_destroy(&actions);
  Finished finished;
  EXPECT_EQ(spawned, 0);
  ::close(err[1]);
  // The parent must give up its write ends, or the reads below would never see the end of the
  // pipes. A descriptor passed in by the caller stays open.
  if (out[1] >= 0) ::close(out[1]);
  if (spawned != 0) return finished;

  // Both pipes are read as they fill, so that neither blocks the program.
  pollfd pipes[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&finished.out, &finished.err};
  // poll ignores a negative descriptor, so when the caller supplies the output only the error pipe
  // counts.
  int open = out[0] >= 0 ? 2 : 1;
  while (open > 0 && ::poll(pipes, 2, -1) > 0) {
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, not just POLLIN: a closed pipe may report only POLLHUP, and the
      // read then returns 0 and ends that pipe.
      if (pipes[i].fd < 0 || pipes[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t got = ::read(pipes[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        into[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        ::close(pipes[i].fd);
        pipes[i].fd = -1;
        --open;
      }
    }
  }
  int status;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) finished.status = WEXITSTATUS(status);
  return finished;
}

void ExpectOutput(const std::vector<std::string>& args, const std::string& expected) {
  const Finished finished = RunProgram(args);
  EXPECT_EQ(finished.out, expected);
  EXPECT_EQ(finished.err, "");
  EXPECT_EQ(finished.status, 0);
}

// The frame "lAUAAMM=" is 94 05 00 00 c3: an array of four that starts with the topic 5 and ends
// with true. A second argument changes nothing, and an empty argument prints nothing, while no
// argument at all prints the usage. Error lines are expected on standard output too, with exit
// status 0.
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
  // The text contains a NUL, so its length is taken from the array size less the closing zero.
  // Byte 0xe9 becomes c3 a9: its top two bits go into 0xc0, its low six into 0x80.
  static const char kText[] =
      "Packet update '5' at 00:00:00:\r\nTopic set to: \"A\xc3\xa9\0\n\x7f\xc3\xbf\"\r\n";
  ExpectOutput({EncodeBase64({0x94, 0x05, 0x00, 0x04, 0xa6, 0x41, 0xe9, 0x00, 0x0a, 0x7f, 0xff})},
               std::string(kText, sizeof kText - 1));
}

// Output many times larger than any buffer, with two-byte characters across
// every boundary, arrives whole and in order.
TEST(BinaryOutput, WritesLongOutputWhole) {
  const std::size_t length = 70001;
  // 0xdb opens a string with a four-byte big-endian length, and 00 01 11 71 is 70001; the two must
  // change together.
  ByteVector frame = {0x94, 0x05, 0x00, 0x04, 0xdb, 0x00, 0x01, 0x11, 0x71};
  frame.resize(frame.size() + length, 0xe9);
  std::string expected = "Packet update '5' at 00:00:00:\r\nTopic set to: \"";
  for (std::size_t i = 0; i < length; ++i) expected += "\xc3\xa9";
  expected += "\"\r\n";
  ExpectOutput({EncodeBase64(frame)}, expected);

  const std::size_t levels = 3000;
  frame = Concat({{0x94, 0x01, 0x00, 0x11}, ByteVector(levels, 0x91), {0x01}});
  expected = "Packet update '1' at 00:00:00:\r\n";
  // Each level indents by one more space, so 3000 levels print nine million spaces on the way in
  // and out.
  for (std::size_t level = 0; level < levels; ++level) expected += "[\r\n" + std::string(level + 1, ' ');
  expected += "1";
  // The test happens before the decrement takes effect in the body, so the levels run from 2999
  // down to 0 without the unsigned counter wrapping inside the loop.
  for (std::size_t level = levels; level-- > 0;) expected += "\r\n" + std::string(level, ' ') + "]";
  expected += "\r\n";
  ExpectOutput({EncodeBase64(frame)}, expected);
}

TEST(BinaryOutput, WritesTheSameTextToAFile) {
  char path[] = "/tmp/wirepeek-output-XXXXXX";
  const int file = ::mkstemp(path);
  ASSERT_GE(file, 0);
  ::unlink(path);
  // The sixth byte, 01, follows a complete message and is no array, so the error line comes after
  // that message's text.
  const Finished finished = RunProgram({"lAUAAMMB"}, file);
  ::lseek(file, 0, SEEK_SET);
  // The program wrote through a duplicate that shares this file offset, so reading has to start
  // with the seek back to 0. The unlinked file lives on until its last descriptor closes.
  const std::string written = ReadAll(file);
  ::close(file);
  EXPECT_EQ(written,
            "Packet update '5' at 00:00:00:\r\nTopic set to: True\r\n"
            "Error: Unexpected msgpack code 1 (positive fixint) encountered at 5\r\n");
  EXPECT_EQ(finished.err, "");
  EXPECT_EQ(finished.status, 0);
}

}  // namespace
}  // namespace wirepeek::testing

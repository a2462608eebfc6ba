#include "os/line_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "input/packet_text.h"
#include "testing/console_program.h"
#include "testing/packet.h"
#include "testing/temp_dir.h"

namespace wirepeek::testing {
namespace {

struct Lines {
  std::vector<std::string> lines;
  std::vector<std::uint64_t> numbers;
  int error;
};

Lines ReadLines(int fd) {
  LineReader reader(fd);
  Lines read;
  while (const std::optional<std::string_view> line = reader.Next()) {
    read.lines.emplace_back(*line);
    read.numbers.push_back(reader.LastLine());
  }
  read.error = reader.Error();
  return read;
}

struct Row {
  std::string text;
  std::vector<std::string> lines;
};

const std::string kLong(3 * 1024 * 1024 + 5, 'Q');

const std::vector<Row> kRows = {
    {"", {}},
    {"a", {"a"}},
    {"a\n", {"a"}},
    {"a\nb", {"a", "b"}},
    {"a\r\nb\r\n", {"a", "b"}},
    {"\n", {""}},
    {"\n\n \n", {"", "", " "}},
    {"\r\n", {""}},
    {"a\r", {"a\r"}},
    {"a\rb\n", {"a\rb"}},
    {"a\r\r\n", {"a\r"}},
    {std::string("\0\n\xff", 3), {std::string(1, '\0'), "\xff"}},
    {kLong, {kLong}},
    {"x\n" + kLong + "\r\ny\n" + kLong + "\n" + kLong, {"x", kLong, "y", kLong, kLong}},
};

void ExpectLines(const Lines& read, const Row& row) {
  EXPECT_EQ(read.error, 0);
  ASSERT_EQ(read.lines.size(), row.lines.size());
  for (std::size_t k = 0; k < row.lines.size(); ++k) {
    EXPECT_TRUE(read.lines[k] == row.lines[k]) << "line " << k + 1;
    EXPECT_EQ(read.numbers[k], k + 1);
  }
}

TEST(LineReader, FromAFile) {
  const TempDir dir;
  for (std::size_t k = 0; k < kRows.size(); ++k) {
    SCOPED_TRACE(k);
    const int fd = open(dir.Write("log" + std::to_string(k), kRows[k].text).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ExpectLines(ReadLines(fd), kRows[k]);
    close(fd);
  }
}

// A pipe hands the text over in pieces that end anywhere, inside a CR LF too.
TEST(LineReader, FromAPipe) {
  for (std::size_t k = 0; k < kRows.size(); ++k) {
    SCOPED_TRACE(k);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string& text = kRows[k].text;
    std::thread writer([&] {
      std::size_t piece = 1;
      for (std::size_t at = 0; at < text.size(); at += piece, piece = piece * 7 % 70001 + 1) {
        const std::string_view part = std::string_view(text).substr(at, piece);
        EXPECT_EQ(write(fds[1], part.data(), part.size()), static_cast<ssize_t>(part.size()));
      }
      close(fds[1]);
    });
    const Lines read = ReadLines(fds[0]);
    writer.join();
    close(fds[0]);
    ExpectLines(read, kRows[k]);
  }
}

// On a pipe that holds a line, the next line is handed out without a read
// that would wait; the reader says when it would have to read. A read that
// would wait fails here, since the pipe does not block.
TEST(LineReader, TellsWhenTheNextLineNeedsARead) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
  LineReader reader(fds[0]);
  EXPECT_TRUE(reader.NextNeedsRead());
  ASSERT_EQ(write(fds[1], "one\ntwo\r\nth", 11), 11);
  EXPECT_EQ(reader.Next(), "one");
  EXPECT_FALSE(reader.NextNeedsRead());
  EXPECT_EQ(reader.Next(), "two");
  EXPECT_TRUE(reader.NextNeedsRead());
  ASSERT_EQ(write(fds[1], "ree\n", 4), 4);
  EXPECT_EQ(reader.Next(), "three");
  EXPECT_EQ(reader.LastLine(), 3U);
  EXPECT_TRUE(reader.NextNeedsRead());
  ASSERT_EQ(write(fds[1], "four", 4), 4);
  close(fds[1]);
  EXPECT_EQ(reader.Next(), "four");
  EXPECT_FALSE(reader.NextNeedsRead());
  EXPECT_EQ(reader.Next(), std::nullopt);
  EXPECT_EQ(reader.Error(), 0);
  close(fds[0]);
}

TEST(LineReader, AFailedReadEndsTheLines) {
  const TempDir dir;
  const int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  LineReader reader(fd);
  EXPECT_EQ(reader.Next(), std::nullopt);
  EXPECT_EQ(reader.Error(), EISDIR);
  EXPECT_EQ(reader.Next(), std::nullopt);
  EXPECT_FALSE(reader.NextNeedsRead());
  close(fd);
}

// Each line of a log, read and decoded as one packet, prints what the line
// prints as an argument; blank lines are left out.
TEST(LineReader, EachLineOfALogIsAPacket) {
  // An update whose string is 1 MiB of "A".
  const std::uint8_t header[] = {0x94, 0x05, 0x00, 0x04, 0xdb, 0x00, 0x10, 0x00, 0x00};
  ByteVector frame(sizeof header + 0x100000, 'A');
  std::copy(std::begin(header), std::end(header), frame.begin());
  const std::string longPacket = EncodeBase64(frame);
  const std::vector<std::string> packets = {"lAUAAMM=",        "kwECAw==",  "QQ",
                                            "l\xc5\x81UAAMM=", "lAUA AMM=", longPacket};
  // Every packet is followed by two blank lines; every other one ends in CR LF.
  std::string log;
  std::vector<std::string> expected;
  for (std::size_t k = 0; k < packets.size(); ++k) {
    log += packets[k] + (k % 2 == 0 ? "\n" : "\r\n") + " \t\r\n\n";
    expected.push_back(RunWithArgument(packets[k]).Text());
  }

  const TempDir dir;
  const int fd = open(dir.Write("log", log).c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  LineReader reader(fd);
  PacketDecoder decoder(TextEncoding::Base64);
  std::vector<std::string> printed;
  std::vector<std::uint64_t> numbers;
  while (const std::optional<std::string_view> line = reader.Next()) {
    if (IsBlank(*line)) continue;
    RecordingConsole console;
    const PacketDecoder::Result result = decoder.Decode(*line);
    if (result.status == OperationStatus::Done) {
      MessagePackReader packet(result.frame);
      ConsoleProgram::ReadBytes(packet, console);
    } else {
      ConsoleProgram::StatusLine({decoder.Encoding(), result.status}, console);
    }
    printed.push_back(console.Text());
    numbers.push_back(reader.LastLine());
  }
  close(fd);
  EXPECT_EQ(printed, expected);
  EXPECT_EQ(numbers, (std::vector<std::uint64_t>{1, 4, 7, 10, 13, 16}));
}

}  // namespace
}  // namespace wirepeek::testing

// The real program, started as a process, with its standard output on a
// file, a pipe, a terminal, a full device or nothing at all.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "testing/child_process.h"
#include "testing/packet.h"
#include "testing/read_all.h"
#include "testing/terminal_text.h"

namespace wirepeek::testing {
namespace {

ChildResult RunToPipe(const std::vector<std::string>& arguments) {
  return RunChild({.arguments = arguments});
}

ChildResult RunToFile(const std::vector<std::string>& arguments) {
  std::FILE* file = std::tmpfile();
  ChildResult run = RunChild({.arguments = arguments, .output = ChildOutput::Into(::fileno(file))});
  ::lseek(::fileno(file), 0, SEEK_SET);
  run.output = ReadAll(::fileno(file));
  std::fclose(file);
  return run;
}

ChildResult RunToTerminal(const std::vector<std::string>& arguments) {
  return RunChild({.arguments = arguments, .output = ChildOutput::Terminal()});
}

// An update with a string holding a non-ASCII byte and a control byte, an
// RTT response, and a 3-element array that ends the run with an error.
const ByteVector kMixedFrame = {
    0x94, 0x05, 0x00, 0x04, 0xa6, 'c', 'a', 'f', 0xe9, ' ', 0x07,  // update 5, "caf\xe9 \a"
    0x94, 0xff, 0x01, 0x02, 0x00,                                  // RTT response, date 0
    0x93, 0x01, 0x02, 0x03,                                        // 3 elements
};
constexpr std::string_view kMixedText =
    "Packet update '5' at 00:00:00:\r\n"
    "Topic set to: \"caf\xc3\xa9 \x07\"\r\n"
    "RTT response to client @ 01/01/1970 00:00:00 +00:00 with 00:00:00.0000001\r\n"
    "Error: Expected array of length 4, got 3 at 17\r\n";

TEST(ProcessOutput, FileAndPipeGetTextOnlyWithCrLf) {
  for (const auto run : {RunToFile, RunToPipe}) {
    const ChildResult result = run({EncodeBase64(kMixedFrame)});
    EXPECT_EQ(result.ended, "exit 0");
    EXPECT_EQ(result.output, kMixedText);
    EXPECT_EQ(result.errors, "");
  }
}

TEST(ProcessOutput, TerminalGetsColoursAndIsLeftWhite) {
  const ChildResult run = RunToTerminal({EncodeBase64(kMixedFrame)});
  EXPECT_EQ(run.ended, "exit 0");
  EXPECT_EQ(run.errors, "");
  const TerminalText shown = ParseTerminalOutput(run.output);
  using enum ConsoleColor;
  EXPECT_EQ(shown.pieces, (std::vector<Piece>{
                              {DarkCyan, "Packet"},
                              {DarkGray, " update '"},
                              {White, "5"},
                              {DarkGray, "' at "},
                              {Cyan, "00:00:00"},
                              {DarkGray, ":\r\nTopic set to: \""},
                              {Green, "caf\xc3\xa9 \xe2\x90\x87"},  // BEL as its control picture
                              {DarkGray, "\"\r\n"},
                              {DarkYellow, "RTT"},
                              {DarkMagenta, " response"},
                              {White, " to client "},
                              {DarkGray, "@ "},
                              {DarkCyan, "01/01/1970 00:00:00 +00:00"},
                              {DarkGray, " with "},
                              {Cyan, "00:00:00.0000001\r\n"},
                              {Red, "Error: Expected array of length 4, got 3 at 17\r\n"},
                          }));
  EXPECT_EQ(shown.finalColor, White);
  EXPECT_TRUE(run.output.ends_with("\x1b[97m"));
}

TEST(ProcessOutput, TerminalShowsEscapesInStringsVisibly) {
  const ByteVector frame = {0x94, 0x01, 0x00, 0x04, 0xa6, 0x1b, '[', '2', 'J', 0x9b, 0x7f};
  const ChildResult onTerminal = RunToTerminal({EncodeBase64(frame)});
  using enum ConsoleColor;
  EXPECT_EQ(ParseTerminalOutput(onTerminal.output).pieces,
            (std::vector<Piece>{
                {DarkCyan, "Packet"},
                {DarkGray, " update '"},
                {White, "1"},
                {DarkGray, "' at "},
                {Cyan, "00:00:00"},
                {DarkGray, ":\r\nTopic set to: \""},
                {Green, "\xe2\x90\x9b[2J\xef\xbf\xbd\xe2\x90\xa1"},  // ESC, CSI and DEL made visible
                {DarkGray, "\"\r\n"},
            }));
  const ChildResult onFile = RunToFile({EncodeBase64(frame)});
  EXPECT_EQ(onFile.output, "Packet update '1' at 00:00:00:\r\nTopic set to: \"\x1b[2J\xc2\x9b\x7f\"\r\n");
}

// The hints on standard error, which leave standard output as it is.
constexpr std::string_view kStandardInputHint = "wirepeek: hint: - reads the packet from standard input\n";
constexpr std::string_view kUrlHint = "wirepeek: hint: the text may be URL-safe Base64, which --url reads\n";

TEST(ProcessOutput, RunsThatStopBeforeTheMessagesSendNoColour) {
  const struct {
    std::vector<std::string> arguments;
    const char* text;
    std::string_view errors;
  } cases[] = {
      {{}, "Usage: wirepeek [base64 encoded packet]\r\n", kStandardInputHint},
      {{"QQ"}, "Error: Base64 decode returned InvalidData\r\n", kUrlHint},
      {{""}, "", ""},
      {{" \t\r\n"}, "", ""},
  };
  for (const auto& c : cases) {
    const ChildResult run = RunToTerminal(c.arguments);
    EXPECT_EQ(run.ended, "exit 0");
    EXPECT_EQ(run.output, c.text);
    EXPECT_EQ(run.errors, c.errors);
  }
}

// Every path out of the program sends what it printed.
TEST(ProcessOutput, EveryPathFlushesBeforeExit) {
  const struct {
    std::vector<std::string> arguments;
    const char* text;
  } cases[] = {
      {{}, "Usage: wirepeek [base64 encoded packet]\r\n"},
      {{"QUJD QQ==x", "lAUAAMM="}, "Error: Base64 decode returned InvalidData\r\n"},
      {{"lAUAAA=="},
       "Packet update '5' at 00:00:00:\r\nError: Attempted to read past the end of the stream at 4\r\n"},
      {{"kwECAw=="}, "Error: Expected array of length 4, got 3 at 1\r\n"},
      {{"lAUAAMM="}, "Packet update '5' at 00:00:00:\r\nTopic set to: True\r\n"},
  };
  for (const auto& c : cases) {
    const ChildResult run = RunToPipe(c.arguments);
    EXPECT_EQ(run.ended, "exit 0");
    EXPECT_EQ(run.output, c.text);
    EXPECT_EQ(run.errors, c.arguments.empty() ? kStandardInputHint : "");
  }
}

// An update whose raw payload is `depth` one-element arrays nested around
// the integer 1; it prints about depth * depth bytes.
std::string NestedArraysPacket(std::size_t depth) {
  ByteVector frame = {0x94, 0x05, 0x00, 0x05, 0xc6};
  const std::size_t size = depth + 1;
  for (int shift = 24; shift >= 0; shift -= 8) frame.push_back(static_cast<std::uint8_t>(size >> shift));
  frame.insert(frame.end(), depth, 0x91);
  frame.push_back(0x01);
  return EncodeBase64(frame);
}

TEST(ProcessOutput, ClosedOrUnwritableOutputIsDroppedQuietly) {
  const std::string packet = NestedArraysPacket(2000);
  const ChildResult closed = RunChild({.arguments = {packet}, .output = ChildOutput::Closed()});
  EXPECT_EQ(closed.ended, "exit 0");
  EXPECT_EQ(closed.errors, "");

  const int readOnly = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const ChildResult unwritable = RunChild({.arguments = {packet}, .output = ChildOutput::Into(readOnly)});
  ::close(readOnly);
  EXPECT_EQ(unwritable.ended, "exit 0");
  EXPECT_EQ(unwritable.errors, "");
}

void IgnoreBrokenPipe() { std::signal(SIGPIPE, SIG_IGN); }

// With SIGPIPE at its default and ignored, as the program may inherit it.
TEST(ProcessOutput, ReaderGoneIsNeitherFatalNorReported) {
  const std::string packet = NestedArraysPacket(2000);
  for (const bool ignored : {false, true}) {
    for (const std::size_t readFirst : {std::size_t{0}, std::size_t{100000}}) {
      int ends[2];
      ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
      ChildProcess process({.arguments = {packet},
                            .output = ChildOutput::Into(ends[1]),
                            .beforeExec = ignored ? IgnoreBrokenPipe : std::function<void()>()});
      ::close(ends[1]);
      std::string start(readFirst, '\0');
      for (std::size_t got = 0; got < readFirst;) {
        const ssize_t now = ::read(ends[0], start.data() + got, readFirst - got);
        ASSERT_GT(now, 0);
        got += static_cast<std::size_t>(now);
      }
      ::close(ends[0]);
      const ChildResult run = process.Finish();
      EXPECT_EQ(run.ended, "exit 0") << "after reading " << readFirst << ", SIGPIPE ignored: " << ignored;
      EXPECT_EQ(run.errors, "");
      EXPECT_TRUE(start.starts_with(
          std::string_view("Packet update '5' at 00:00:00:\r\n[\r\n [\r\n").substr(0, readFirst)));
    }
  }
}

TEST(ProcessOutput, FullDeviceFailsWithOneLine) {
  const std::string expected = std::string("wirepeek: write error: ") + std::strerror(ENOSPC) + "\n";
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, {"lAUAAMM="}, {NestedArraysPacket(2000)}}) {
    const ChildResult run = RunChild({.arguments = arguments, .output = ChildOutput::Into(full)});
    EXPECT_EQ(run.ended, "exit 1");
    EXPECT_EQ(run.errors, expected + std::string(arguments.empty() ? kStandardInputHint : ""));
  }
  ::close(full);
}

// Pads a Base64 text with whitespace, which the decoder skips, to `length`.
std::string PaddedTo(std::string text, std::size_t length) {
  const char kWhitespace[] = {' ', '\t', '\n', '\r'};
  for (std::size_t i = 0; text.size() < length; ++i) text.insert(text.size() / 2, 1, kWhitespace[i % 4]);
  return text;
}

// The longest single argument Linux passes: 32 pages less the final NUL.
constexpr std::size_t kLargestArgument = 131071;

// 4681 updates of 21 bytes each, the most that kLargestArgument holds.
struct LargestMessages {
  std::string argument;
  std::string text;
};

LargestMessages MakeLargestMessages() {
  ByteVector frame;
  LargestMessages messages;
  for (unsigned i = 0; i < 4681; ++i) {
    char value[11];
    std::snprintf(value, sizeof value, "m%04u-text", i);
    const unsigned ticks = i * 100000;  // 10 ms steps
    frame.insert(frame.end(),
                 {0x94, 0xcd, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i), 0xce});
    for (int shift = 24; shift >= 0; shift -= 8) frame.push_back(static_cast<std::uint8_t>(ticks >> shift));
    frame.insert(frame.end(), {0x04, 0xaa});
    frame.insert(frame.end(), value, value + 10);
    char line[128];
    const unsigned seconds = ticks / 10000000;
    std::snprintf(line, sizeof line, "Packet update '%u' at %02u:%02u:%02u", i, seconds / 3600,
                  seconds / 60 % 60, seconds % 60);
    messages.text += line;
    if (ticks % 10000000 != 0) {
      std::snprintf(line, sizeof line, ".%07u", ticks % 10000000);
      messages.text += line;
    }
    messages.text += ":\r\nTopic set to: \"" + std::string(value) + "\"\r\n";
  }
  messages.argument = PaddedTo(EncodeBase64(frame), kLargestArgument);
  return messages;
}

TEST(ProcessOutput, LargestArgumentArrivesWholeThroughSlowReaders) {
  const LargestMessages messages = MakeLargestMessages();
  ASSERT_EQ(messages.argument.size(), kLargestArgument);
  ASSERT_GT(messages.text.size(), 4 * 65536u);
  // One more character is more than the system passes.
  EXPECT_EQ(RunToPipe({messages.argument + " "}).ended, "exit 127");

  for (const bool nonBlocking : {false, true}) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    if (nonBlocking) {
      ASSERT_EQ(::fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
    }
    ChildProcess process({.arguments = {messages.argument}, .output = ChildOutput::Into(ends[1])});
    ::close(ends[1]);
    std::string received;
    char chunk[4096];
    for (ssize_t got; (got = ::read(ends[0], chunk, sizeof chunk)) > 0;) {
      received.append(chunk, static_cast<std::size_t>(got));
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    ::close(ends[0]);
    const ChildResult run = process.Finish();
    EXPECT_EQ(run.ended, "exit 0");
    EXPECT_EQ(run.errors, "");
    EXPECT_TRUE(received == messages.text) << "non-blocking: " << nonBlocking << ", " << received.size()
                                           << " of " << messages.text.size() << " bytes";
  }
}

// What nested one-element arrays around the integer 1 print, checked as it
// streams in: `depth` opening brackets, each on a line one space deeper,
// the 1, then the closing brackets back out.
class NestedArraysText {
 public:
  explicit NestedArraysText(std::size_t depth) : depth_(depth), spaces_(depth + 1, ' ') {}

  // Whether `data` is what comes next.
  bool Continues(std::string_view data) {
    while (!data.empty()) {
      if (pieceCount_ == 0 && !NextPart()) return false;
      std::string_view& piece = pieces_[pieceIndex_];
      const std::size_t size = std::min(piece.size(), data.size());
      if (std::memcmp(piece.data(), data.data(), size) != 0) return false;
      piece.remove_prefix(size);
      data.remove_prefix(size);
      if (piece.empty()) {
        ++pieceIndex_;
        --pieceCount_;
      }
    }
    return true;
  }
  bool AtEnd() const { return pieceCount_ == 0 && part_ == 2 * depth_ + 3; }

 private:
  // Parts: the header; an opening line per level; the 1; a closing line
  // per level; the line end.
  bool NextPart() {
    const std::size_t k = part_++;
    const std::string_view spaces(spaces_);
    if (k == 0) {
      Set({"Packet update '5' at 00:00:00:\r\n"});
    } else if (k <= depth_) {
      Set({"[\r\n", spaces.substr(0, k)});
    } else if (k == depth_ + 1) {
      Set({"1"});
    } else if (k <= 2 * depth_ + 1) {
      Set({"\r\n", spaces.substr(0, 2 * depth_ + 1 - k), "]"});
    } else if (k == 2 * depth_ + 2) {
      Set({"\r\n"});
    } else {
      return false;
    }
    return true;
  }
  void Set(std::initializer_list<std::string_view> pieces) {
    pieceIndex_ = 0;
    pieceCount_ = 0;
    for (const std::string_view piece : pieces) {
      if (!piece.empty()) pieces_[pieceCount_++] = piece;
    }
  }

  std::size_t depth_;
  std::string spaces_;
  std::size_t part_ = 0;
  std::string_view pieces_[3];
  std::size_t pieceIndex_ = 0;
  std::size_t pieceCount_ = 0;
};

// The largest argument as one raw payload of nested arrays: about 9.7 GB of
// output, checked byte for byte as it arrives.
TEST(ProcessOutput, LargestArgumentOfNestedArraysPrintsInFull) {
  constexpr std::size_t kFrameSize = (kLargestArgument / 4) * 3;
  constexpr std::size_t kDepth = kFrameSize - 10;  // after the header, the bin 32 code and length, and the 1
  const std::string argument = PaddedTo(NestedArraysPacket(kDepth), kLargestArgument);
  ASSERT_EQ(argument.size(), kLargestArgument);

  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  ::fcntl(ends[0], F_SETPIPE_SZ, 1 << 20);  // fewer round trips; fine if refused
  ChildProcess process({.arguments = {argument}, .output = ChildOutput::Into(ends[1])});
  ::close(ends[1]);
  NestedArraysText expected(kDepth);
  std::vector<char> chunk(1 << 20);
  std::uint64_t total = 0;
  bool matches = true;
  for (ssize_t got; (got = ::read(ends[0], chunk.data(), chunk.size())) > 0;) {
    if (matches && !expected.Continues(std::string_view(chunk.data(), static_cast<std::size_t>(got)))) {
      ADD_FAILURE() << "output differs within bytes " << total << " to "
                    << total + static_cast<std::uint64_t>(got);
      matches = false;
    }
    total += static_cast<std::uint64_t>(got);
  }
  ::close(ends[0]);
  const ChildResult run = process.Finish();
  EXPECT_EQ(run.ended, "exit 0");
  EXPECT_EQ(run.errors, "");
  EXPECT_TRUE(matches && expected.AtEnd());
  // 7 bytes and a growing indentation per level, on both sides of the 1.
  EXPECT_EQ(total, 32 + 7 * kDepth + kDepth * (kDepth - 1) + 3);
}

// Linux hands arguments over as bytes; those that are not UTF-8 take the
// replacement character, whose low byte is no Base64 character.
TEST(ProcessOutput, ArgumentsThatAreNotUtf8) {
  constexpr std::string_view kInvalid = "Error: Base64 decode returned InvalidData\r\n";
  constexpr std::string_view kTrue = "Packet update '5' at 00:00:00:\r\nTopic set to: True\r\n";
  const struct {
    std::string argument;
    std::string_view text;
  } cases[] = {
      {"\xff", kInvalid},
      {"lAUAAMM=\xe2\x82", kInvalid},     // truncated at the end
      {"lAUAAM\xc1\x8d=", kInvalid},      // overlong form of 'M'
      {"lAUAAM\xe0\x81\x8d=", kInvalid},  // three-byte overlong 'M'
      {"lAUAAM\xed\xb5\x8d=", kInvalid},  // an encoded surrogate
      {"lAUAAM\x8d=", kInvalid},          // a stray continuation byte
      {"lAUAAM\xc5\x8d=", kTrue},         // U+014D: its low byte is 'M'
      {"lAUAA\xf0\xa3\x91\x8d=", kTrue},  // U+2344D: two UTF-16 units, each 'M' below
      {std::string(kLargestArgument, '\xff'), kInvalid},
  };
  for (const auto& c : cases) {
    const ChildResult run = RunToPipe({c.argument});
    EXPECT_EQ(run.ended, "exit 0");
    EXPECT_EQ(run.output, c.text) << c.argument.substr(0, 16);
    EXPECT_EQ(run.errors, "");
  }
}

}  // namespace
}  // namespace wirepeek::testing

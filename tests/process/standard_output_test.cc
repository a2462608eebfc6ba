/*
 * Checks which bytes a DeviceConsole sends to its descriptor, what status its Finish returns and
 * what it reports on standard error. A test describes its output as a function of console calls;
 * OnFile and OnTerminal pass it to RunOn and add the bytes that arrived. For random or interleaved
 * output the same function also runs on a recording or unbuffered console, which supplies the
 * expected text. RunOn redirects standard error for the whole process, so two runs must not
 * overlap.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "testing/device_console.h"
#include "testing/pseudo_terminal.h"
#include "testing/read_all.h"
#include "testing/recording_console.h"
#include "testing/terminal_text.h"

namespace wirepeek::testing {
namespace {

using Actions = std::function<void(Console&)>;

// What Finish returned, what reached the device, and what went to
// standard error meanwhile.
struct Outcome {
  int status = -1;
  std::string bytes;
  std::string errors;
};

// Runs `actions` on a writer over `fd`, with standard error captured.
Outcome RunOn(int fd, const Actions& actions) {
  int errorPipe[2];
  EXPECT_EQ(::pipe(errorPipe), 0);
  std::fflush(stderr);
  // Keeps the real standard error to restore later. The pipe's own write descriptor is closed
  // after the dup2, which leaves descriptor 2 as its last writer.
  const int savedError = ::dup(STDERR_FILENO);
  ::dup2(errorPipe[1], STDERR_FILENO);
  ::close(errorPipe[1]);
  Outcome outcome;
  {
    const auto out = std::make_unique<DeviceConsole>(fd);
    actions(*out);
    outcome.status = out->Finish();
  }
  ::dup2(savedError, STDERR_FILENO);
  ::close(savedError);
  // Restoring descriptor 2 closed the last write end, so this read meets end of file instead of
  // waiting. Nothing drains the pipe during the run, so the messages have to fit in it.
  outcome.errors = ReadAll(errorPipe[0]);
  ::close(errorPipe[0]);
  return outcome;
}

Outcome OnFile(const Actions& actions) {
  std::FILE* file = std::tmpfile();
  const int fd = ::fileno(file);
  Outcome outcome = RunOn(fd, actions);
  ::lseek(fd, 0, SEEK_SET);
  // Reads and writes share one file offset, which the run left at the end of its output, hence the
  // seek before this read.
  outcome.bytes = ReadAll(fd);
  std::fclose(file);
  return outcome;
}

Outcome OnTerminal(const Actions& actions) {
  PseudoTerminal terminal;
  EXPECT_TRUE(terminal.Ready());
  // Reads on another thread during the run, because a terminal holds only a little unread output
  // and a large run would block without a reader.
  auto shown = std::async(std::launch::async, [&terminal] { return terminal.ReadUntilClosed(); });
  Outcome outcome = RunOn(terminal.Terminal(), actions);
  // Has to come before shown.get(): the reader goes on until the terminal is closed, and get()
  // waits for the reader.
  terminal.CloseTerminal();
  outcome.bytes = shown.get();
  return outcome;
}

std::string AllCharacters() {
  std::string text;
  for (int character = 0; character < 256; ++character) text += static_cast<char>(character);
  return text;
}

TEST(StandardOutputOffTerminal, CrLfAndUtf8) {
  const Outcome outcome = OnFile([](Console& out) {
    out.Write("A\xe9");
    out.WriteLine();
    out.WriteLine("x");
    out.Write(std::string_view("\0|\x80\xff", 4));
  });
  EXPECT_EQ(outcome.status, 0);
  // Each input byte counts as one code point up to U+00FF, so 0xE9 becomes C3 A9 and 0xFF becomes
  // C3 BF.
  EXPECT_EQ(outcome.bytes, std::string_view("A\xc3\xa9\r\nx\r\n\0|\xc2\x80\xc3\xbf", 14));
  EXPECT_EQ(outcome.errors, "");
}

TEST(StandardOutputOffTerminal, EveryCharacterKeptAsUtf8) {
  const std::string all = AllCharacters();
  EXPECT_EQ(OnFile([&](Console& out) { out.Write(all); }).bytes, Encoded(all, Utf8));
}

TEST(StandardOutputOffTerminal, ColoursAddNothing) {
  const Actions actions = [](Console& out) {
    out.Write("plain ");
    out.SetForegroundColor(ConsoleColor::Red);
    out.Write("red");
    out.SetForegroundColor(ConsoleColor::White);
    out.WriteLine();
    out.SetForegroundColor(ConsoleColor::Cyan);
  };
  EXPECT_EQ(OnFile(actions).bytes, "plain red\r\n");

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const Outcome outcome = RunOn(ends[1], actions);
  ::close(ends[1]);
  EXPECT_EQ(ReadAll(ends[0]), "plain red\r\n");
  ::close(ends[0]);
  EXPECT_EQ(outcome.status, 0);
}

// A message socket keeps the boundaries of write calls, so it shows when
// the writer writes and how much.
TEST(StandardOutputOffTerminal, WritesWholeBuffersOnly) {
  constexpr std::size_t kFull = DeviceConsole::kBufferSize;
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
  std::vector<char> record(2 * kFull);
  const auto nextWrite = [&]() -> std::string {
    const ssize_t got = ::recv(ends[0], record.data(), record.size(), MSG_DONTWAIT);
    return got < 0 ? "(none)" : std::string(record.data(), static_cast<std::size_t>(got));
  };

  const auto writer = std::make_unique<DeviceConsole>(ends[1]);
  Console& out = *writer;
  out.Write(std::string(kFull - 1, 'a'));
  EXPECT_EQ(nextWrite(), "(none)");
  // The two bytes of U+00E9 straddle the end of the buffer.
  out.Write("\xe9");
  // C3 fills the last free byte and the full buffer goes out; A9 stays behind as the first byte of
  // the next one.
  EXPECT_EQ(nextWrite(), std::string(kFull - 1, 'a') + "\xc3");
  EXPECT_EQ(nextWrite(), "(none)");
  // So do the two of a line end.
  out.Write(std::string(kFull - 2, 'b'));
  // The buffer holds A9 and kFull - 2 letters, which is kFull - 1 bytes. The CR completes it and
  // the LF waits for the next write.
  out.WriteLine();
  EXPECT_EQ(nextWrite(), "\xa9" + std::string(kFull - 2, 'b') + "\r");
  out.WriteLine("c");
  EXPECT_EQ(nextWrite(), "(none)");
  EXPECT_EQ(writer->Finish(), 0);
  EXPECT_EQ(nextWrite(), "\nc\r\n");
  EXPECT_EQ(nextWrite(), "(none)");
  ::close(ends[0]);
  ::close(ends[1]);
}

// Random text, colours and line ends, several buffers long, with multi-byte
// characters and colour sequences falling across buffer ends.
void WriteRandomOutput(Console& out) {
  // The fixed seed makes each call produce the same sequence, so one call can supply the expected
  // text for another. Seeding differently per call would break the comparisons.
  std::mt19937 random(99);
  for (int piece = 0; piece < 16000; ++piece) {
    switch (random() % 4) {
      case 0:
        out.SetForegroundColor(static_cast<ConsoleColor>(random() % 16));
        break;
      case 1:
        out.WriteLine();
        break;
      default: {
        std::string text(random() % 40, ' ');
        for (char& character : text) character = static_cast<char>(random() % 256);
        out.Write(text);
        break;
      }
    }
  }
}

TEST(StandardOutputOffTerminal, LargeOutputIsTheUnbufferedText) {
  RecordingConsole expected;
  WriteRandomOutput(expected);
  const Outcome outcome = OnFile(WriteRandomOutput);
  ASSERT_GT(outcome.bytes.size(), 3 * DeviceConsole::kBufferSize);
  EXPECT_TRUE(outcome.bytes == Encoded(expected.Text(), Utf8));
}

TEST(StandardOutputOnTerminal, LargeOutputIsTheUnbufferedText) {
  UnbufferedTerminal expected;
  WriteRandomOutput(expected);
  const Outcome outcome = OnTerminal(WriteRandomOutput);
  ASSERT_GT(outcome.bytes.size(), 3 * DeviceConsole::kBufferSize);
  // Compares coloured pieces and the final colour, not raw bytes, so the two consoles may send
  // colour sequences at different points.
  const TerminalText shown = ParseTerminalOutput(outcome.bytes);
  EXPECT_TRUE(shown.pieces == Normalized(expected.Recorded().Pieces()));
  EXPECT_EQ(shown.finalColor, expected.Recorded().Color());
}

TEST(StandardOutputOnTerminal, ForegroundSequencePerColour) {
  const Outcome outcome = OnTerminal([](Console& out) {
    for (int number = 0; number < 16; ++number) {
      out.SetForegroundColor(static_cast<ConsoleColor>(number));
      out.Write("x");
    }
  });
  // Colours 0 to 7 map to 30 to 37 with the red and blue bits swapped, and 8 to 15 likewise to 90
  // to 97. Colour 1 gives 34, and 12, which is 8 + 4, gives 91.
  EXPECT_EQ(outcome.bytes,
            "\x1b[30mx\x1b[34mx\x1b[32mx\x1b[36mx\x1b[31mx\x1b[35mx\x1b[33mx\x1b[37mx"
            "\x1b[90mx\x1b[94mx\x1b[92mx\x1b[96mx\x1b[91mx\x1b[95mx\x1b[93mx\x1b[97mx");
  EXPECT_EQ(outcome.status, 0);
}

TEST(StandardOutputOnTerminal, ColourSetLastIsSentAtTheEnd) {
  const Outcome outcome = OnTerminal([](Console& out) {
    out.SetForegroundColor(ConsoleColor::Red);
    out.Write("Error");
    out.WriteLine();
    out.SetForegroundColor(ConsoleColor::White);
  });
  // The last colour has no text after it, yet it has to arrive, or the terminal would stay red.
  EXPECT_EQ(outcome.bytes, "\x1b[91mError\r\n\x1b[97m");
}

TEST(StandardOutputOnTerminal, NoColourSentWhenNoneIsSet) {
  const Outcome outcome =
      OnTerminal([](Console& out) { out.WriteLine("Usage: wirepeek [base64 encoded packet]"); });
  EXPECT_EQ(outcome.bytes, "Usage: wirepeek [base64 encoded packet]\r\n");
}

// Each text shows in the colour set last before it, however colour changes
// and writes interleave.
TEST(StandardOutputOnTerminal, TextShowsInTheColourSetLast) {
  // Covers text before the first colour, a colour replaced before use, one set twice, a line end
  // between changes, an empty write and a colour with no text after it.
  const Actions actions = [](Console& out) {
    out.Write("none ");
    out.SetForegroundColor(ConsoleColor::DarkGray);
    out.SetForegroundColor(ConsoleColor::Green);
    out.Write("green");
    out.SetForegroundColor(ConsoleColor::Green);
    out.Write(" still");
    out.SetForegroundColor(ConsoleColor::White);
    out.WriteLine();
    out.SetForegroundColor(ConsoleColor::Green);
    out.Write("again");
    out.SetForegroundColor(ConsoleColor::Black);
    out.Write("");
    out.SetForegroundColor(ConsoleColor::Yellow);
  };
  RecordingConsole expected;
  actions(expected);
  const TerminalText shown = ParseTerminalOutput(OnTerminal(actions).bytes);
  EXPECT_EQ(shown.pieces, Normalized(expected.Pieces()));
  EXPECT_EQ(shown.finalColor, ConsoleColor::Yellow);
}

TEST(StandardOutputOnTerminal, ControlCharactersShownVisibly) {
  // A control below 0x20 becomes U+2400 plus its code, so 0x1B is sent as E2 90 9B; DEL becomes
  // U+2421. The C1 controls become U+FFFD, and higher bytes go out as UTF-8. TAB and LF pass, but
  // a CR inside text does not.
  const struct {
    char character;
    const char* sent;
  } cases[] = {
      {'\0', "\xe2\x90\x80"},
      {'\x07', "\xe2\x90\x87"},
      {'\x1b', "\xe2\x90\x9b"},
      {'\r', "\xe2\x90\x8d"},
      {'\x1f', "\xe2\x90\x9f"},
      {'\x7f', "\xe2\x90\xa1"},
      {'\x80', "\xef\xbf\xbd"},
      {'\x9b', "\xef\xbf\xbd"},
      {'\x9f', "\xef\xbf\xbd"},
      {'\xa0', "\xc2\xa0"},
      {'\xe9', "\xc3\xa9"},
      {'\t', "\t"},
      {'\n', "\n"},
      {' ', " "},
      {'~', "~"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = OnTerminal([&](Console& out) { out.Write(std::string(1, c.character)); });
    EXPECT_EQ(outcome.bytes, c.sent) << static_cast<int>(static_cast<unsigned char>(c.character));
  }
  const std::string all = AllCharacters();
  EXPECT_EQ(OnTerminal([&](Console& out) { out.Write(all); }).bytes, Encoded(all, ShownOnTerminal));
  // The writer's own line ends stay real.
  EXPECT_EQ(OnTerminal([](Console& out) { out.WriteLine("\x1b"); }).bytes, "\xe2\x90\x9b\r\n");
}

// Ignores SIGPIPE while it lives, as the program does, so that a write to a
// pipe without a reader fails with EPIPE instead of ending the test.
class IgnoringBrokenPipes {
 public:
  IgnoringBrokenPipes() : previous_(std::signal(SIGPIPE, SIG_IGN)) {}
  ~IgnoringBrokenPipes() { std::signal(SIGPIPE, previous_); }

 private:
  void (*previous_)(int);
};

void WriteManyBuffers(Console& out) {
  // Each line is 19 characters and a line end, 420,000 bytes in all, far more than a Linux pipe
  // holds by default.
  for (int line = 0; line < 20000; ++line) out.WriteLine("some text of a line");
}

TEST(StandardOutputFailures, ReaderGoneDropsOutputQuietly) {
  const IgnoringBrokenPipes ignoring;
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  // With the read end closed, writes fail with EPIPE, which counts as a normal end: status 0 and
  // no message.
  const Outcome outcome = RunOn(ends[1], WriteManyBuffers);
  ::close(ends[1]);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.errors, "");
}

TEST(StandardOutputFailures, ClosedOrUnwritableDescriptorDropsOutputQuietly) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[1]);
  const Outcome unwritable = RunOn(ends[0], WriteManyBuffers);
  EXPECT_EQ(unwritable.status, 0);
  EXPECT_EQ(unwritable.errors, "");
  ::close(ends[0]);

  constexpr int kClosed = 900;
  // Makes sure that no open descriptor has this number, or the run would write into it.
  ASSERT_EQ(::fcntl(kClosed, F_GETFD), -1);
  const Outcome closed = RunOn(kClosed, WriteManyBuffers);
  EXPECT_EQ(closed.status, 0);
  EXPECT_EQ(closed.errors, "");
}

TEST(StandardOutputFailures, FullDeviceReportsOnceAndFails) {
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  const std::string expected = std::string("wirepeek: write error: ") + std::strerror(ENOSPC) + "\n";
  const Outcome small = RunOn(full, [](Console& out) { out.WriteLine("x"); });
  EXPECT_EQ(small.status, 1);
  EXPECT_EQ(small.errors, expected);
  // The single short line failed only in Finish, as it stayed in the buffer until then. Here
  // writes already fail during the run, and there is still one message, not one per buffer.
  const Outcome large = RunOn(full, WriteManyBuffers);
  EXPECT_EQ(large.status, 1);
  EXPECT_EQ(large.errors, expected);
  ::close(full);
}

// A descriptor left non-blocking, drained slowly: the writer waits rather
// than dropping what the pipe cannot take yet.
TEST(StandardOutputFailures, NonBlockingPipeWithSlowReaderGetsEverything) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
  auto received = std::async(std::launch::async, [reader = ends[0]] {
    std::string text;
    char chunk[4096];
    for (ssize_t got; (got = ::read(reader, chunk, sizeof chunk)) > 0;) {
      text.append(chunk, static_cast<std::size_t>(got));
      // The pause after each chunk of at most 4096 bytes lets the pipe fill up, so that the writer
      // meets EAGAIN.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return text;
  });
  const Outcome outcome = RunOn(ends[1], WriteManyBuffers);
  ::close(ends[1]);
  std::string expected;
  for (int line = 0; line < 20000; ++line) expected += "some text of a line\r\n";
  // The write end is already closed here; otherwise the reader would never see the end and get()
  // would wait forever.
  EXPECT_TRUE(received.get() == expected);
  ::close(ends[0]);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.errors, "");
}

}  // namespace
}  // namespace wirepeek::testing

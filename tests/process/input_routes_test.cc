// The real program, reached by every way of handing it a packet: an argument,
// a file, standard input, a log of one packet per line, hexadecimal text and
// the frame's bytes themselves. Whatever the route, a packet prints what it
// prints as an argument.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/child_process.h"
#include "testing/encode_base64.h"
#include "testing/read_all.h"
#include "testing/temp_dir.h"
#include "testing/terminal_text.h"

namespace wirepeek::testing {
namespace {

using ByteVector = std::vector<std::uint8_t>;

// What kUpdate prints without --lf, hence the CR LF. The pipe test needs its exact length to know
// how much to wait for.
constexpr std::string_view kOneUpdate = "Packet update '5' at 00:00:00:\r\nTopic set to: True\r\n";

// Zero times gives an empty vector. Repeating whole messages gives a valid longer packet, since a
// packet is just messages one after another.
ByteVector Repeated(const ByteVector& part, std::size_t times) {
  ByteVector bytes;
  for (std::size_t i = 0; i < times; ++i) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

// The counterpart for text, used to build the output expected from a repeated message.
std::string Repeated(std::string_view part, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += part;
  return text;
}

// An update whose value is a string of `length` letters: a message of any size.
ByteVector StringUpdate(std::size_t length) {
  // MessagePack's 0xda introduces a string with a two-byte length, high byte first: 1000 becomes
  // 03 e8, and the message is 7 + 1000 bytes long. Lengths above 65535 do not fit and would lose
  // their high bits.
  ByteVector message = {0x94,
                        0x07,
                        0x00,
                        0x04,
                        0xda,
                        static_cast<std::uint8_t>(length >> 8),
                        static_cast<std::uint8_t>(length)};
  for (std::size_t i = 0; i < length; ++i) message.push_back(static_cast<std::uint8_t>('a' + i % 26));
  return message;
}

// Must stay above kFrames, which copies it during initialisation. Tests pick frames by position, 2
// for the control character, 3 for a clean response, 4 for a wrong element count and the last for
// the mixed packet, so a new frame must not shift these.
const ByteVector kUpdate = {0x94, 0x05, 0x00, 0x00, 0xc3};  // update 5, True
// Frames whose Base64, hex and raw bytes must all print alike: whole, broken
// part-way, and mixed.
const std::vector<ByteVector> kFrames = {
    {},
    kUpdate,
    {0x94, 0x05, 0x00, 0x04, 0xa6, 'c', 'a', 'f', 0xe9, ' ', 0x07},  // "caf\xe9 \a"
    {0x94, 0xff, 0x01, 0x02, 0x00},                                  // RTT response
    {0x93, 0x01, 0x02, 0x03},                                        // 3 elements
    {0x94, 0x05, 0x00, 0x04, 0xa6, 'c'},                             // string cut short
    {0x94, 0x05, 0x00, 0x00, 0xc3, 0x94, 0xff, 0x01, 0x02, 0x00, 0x94, 0x05, 0x00, 0x00},
};

// Each character as the two-byte one whose low byte it is: non-ASCII text
// that still decodes.
std::string Widened(std::string_view ascii) {
  std::string text;
  for (const char c : ascii) {
    // Adding 0x100 moves ASCII to U+0100 to U+017F, which UTF-8 writes in two bytes. 'l' is 0x6c,
    // so it becomes 0x16c: 0xc0 | 5 gives c5 and 0x80 | 0x2c gives ac.
    const unsigned character = 0x100U | static_cast<unsigned char>(c);
    text += static_cast<char>(0xc0 | (character >> 6));
    text += static_cast<char>(0x80 | (character & 0x3f));
  }
  return text;
}

// Packet texts: the Base64 of every frame, text that is not Base64, white
// space inside and around, and non-ASCII text.
std::vector<std::string> PacketTexts() {
  std::vector<std::string> texts;
  texts.reserve(kFrames.size());
  for (const ByteVector& frame : kFrames) texts.push_back(EncodeBase64(frame));
  // Plain C strings, so none of them can hold a zero byte.
  const char* const kOthers[] = {
      "QQ",
      "QUJD QQ==x",
      "lAUAAMM=QQ==",
      "QU\vJD",
      "lAUA AMM=",
      "lAUA\nAMM=",
      " \t",
      "lAUAAMM=\xc3\xa9",          // U+00E9, whose low byte is no Base64 character
      "lAUAAMM\xc4\xbd",           // U+013D, whose low byte is "="
      "lAUAAMM=\xff",              // not UTF-8
      "lAUAAMM=\xf0\x9f\x98\x80",  // beyond 16 bits
  };
  texts.insert(texts.end(), std::begin(kOthers), std::end(kOthers));
  // The mixed frame again, with each character of its Base64 widened, so the same packet is also
  // reached through text without a single ASCII character.
  texts.push_back(Widened(EncodeBase64(kFrames.back())));
  return texts;
}

// Upper-case digits with a space after each byte, the last included: 94 c3 gives "94 C3 ". The -x
// routes therefore also show that white space between and after the bytes is accepted. An empty
// frame gives empty text.
std::string Hex(const ByteVector& frame) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const std::uint8_t byte : frame) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
    text += ' ';
  }
  return text;
}

// True for an empty text too. It stands for the rule by which -l passes over a line without
// printing a separator; a vertical tab does not count as blank.
bool Blank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// A hint on standard error, which leaves standard output as it is.
constexpr std::string_view kUrlHint = "wirepeek: hint: the text may be URL-safe Base64, which --url reads\n";

// Lines count from 1. The line end is CR LF, so this fits only runs without --lf.
std::string Separator(int line) { return "==> line " + std::to_string(line) + " <==\r\n"; }

// The reference the other routes are measured against. The text has to fit the system's limit for
// one argument, which is why the tests with very long packets use "-" or a file.
ChildResult RunArgument(const std::string& text) { return RunChild({.arguments = {text}}); }

// One way of handing the program a text. `flags` come first on its command line.
struct Route {
  // Used only to name the route in a failure message.
  std::string name;
  // A function instead of ready options, because the file routes have to write the text before the
  // program can be started on it.
  std::function<ChildOptions(const std::vector<std::string>& flags, const std::string& text)> options;
  // -l: the text must be one line, and prints after a separator unless blank.
  bool lines = false;
};

// Takes the flags by value, so the caller's list stays as it was for the next route.
std::vector<std::string> With(std::vector<std::string> flags, std::initializer_list<std::string> more) {
  flags.insert(flags.end(), more);
  return flags;
}

// The file routes keep a reference to the directory, which must therefore outlive the returned
// vector.
std::vector<Route> TextRoutes(const TempDir& dir) {
  const auto file = [&dir](std::string_view ending) {
    // The ending is a view captured by value and points at a string literal, so it stays valid
    // after this function returns. Each call writes under the same name, "packet", so a route's
    // options are to be run before the next ones are made.
    return [&dir, ending](const std::vector<std::string>& flags, const std::string& text) {
      return ChildOptions{.arguments = With(flags, {"-i", dir.Write("packet", text + std::string(ending))})};
    };
  };
  return {
      {"-i FILE", file("")},
      {"-i FILE, LF", file("\n")},
      {"-i FILE, CR LF", file("\r\n")},
      {"-i -",
       [](const auto& flags, const auto& text) {
         return ChildOptions{.arguments = With(flags, {"-i", "-"}), .input = text};
       }},
      {"-", [](const auto& flags,
               const auto& text) { return ChildOptions{.arguments = With(flags, {"-"}), .input = text}; }},
      {"-l",
       [](const auto& flags, const auto& text) {
         // The added LF completes the line. A text that contains an LF itself would become two
         // lines, so ExpectRoutePrints skips those on this route.
         return ChildOptions{.arguments = With(flags, {"-l"}), .input = text + "\n"};
       },
       true},
  };
}

// Runs `text` through `route` and expects what `alone` printed for it.
void ExpectRoutePrints(const Route& route, const std::vector<std::string>& flags, const std::string& text,
                       const std::string& alone, const std::string& hints = "") {
  SCOPED_TRACE(route.name);
  if (route.lines && text.find('\n') != std::string::npos) return;
  const ChildResult run = RunChild(route.options(flags, text));
  EXPECT_EQ(run.output, route.lines && !Blank(text) ? Separator(1) + alone : alone);
  // Empty unless the caller passes hints, so the hexadecimal and raw routes are required to leave
  // standard error empty.
  EXPECT_EQ(run.errors, hints);
  EXPECT_EQ(run.ended, "exit 0");
}

TEST(InputRoutes, EveryRoutePrintsWhatTheArgumentPrints) {
  const TempDir dir;
  for (const std::string& text : PacketTexts()) {
    SCOPED_TRACE("\"" + text + "\"");
    // One reference run per text. Its standard error is passed on as well, so a hint must appear
    // on each route or on none.
    const ChildResult argument = RunArgument(text);
    // The same hints too, such as the one for --url.
    for (const Route& route : TextRoutes(dir))
      ExpectRoutePrints(route, {}, text, argument.output, argument.errors);
  }
}

TEST(InputRoutes, HexAndRawBytesPrintWhatBase64Prints) {
  const TempDir dir;
  std::vector<Route> routes = TextRoutes(dir);
  // TextRoutes leaves the argument out because it is the reference there. For hexadecimal text the
  // reference is the Base64 argument, so the argument becomes one more route to check.
  routes.push_back({"argument", [](const auto& flags, const auto& text) {
                      return ChildOptions{.arguments = With(flags, {text})};
                    }});
  // These ignore the flags they are given, as --raw takes the place of -x. They carry the frame
  // itself, zero bytes included, so the content is built from the vector's range and not from a C
  // string.
  const std::vector<Route> rawRoutes = {
      {"--raw",
       [](const auto&, const auto& bytes) { return ChildOptions{.arguments = {"--raw"}, .input = bytes}; }},
      {"--raw -",
       [](const auto&, const auto& bytes) {
         return ChildOptions{.arguments = {"--raw", "-"}, .input = bytes};
       }},
      {"--raw -i FILE",
       [&dir](const auto&, const auto& bytes) {
         return ChildOptions{.arguments = {"--raw", "-i", dir.Write("frame", bytes)}};
       }},
  };
  for (const ByteVector& frame : kFrames) {
    const std::string base64 = EncodeBase64(frame);
    SCOPED_TRACE(base64);
    // Comes from the Base64 form, so one output serves as the reference for both the hexadecimal
    // and the raw runs.
    const std::string alone = RunArgument(base64).output;
    for (const Route& route : routes) ExpectRoutePrints(route, {"-x"}, Hex(frame), alone);
    for (const Route& route : rawRoutes)
      ExpectRoutePrints(route, {}, std::string(frame.begin(), frame.end()), alone);
  }
}

TEST(InputRoutes, LogPrintsEachNonBlankLineAfterItsSeparator) {
  // Blank lines, a line ending in CR, broken packets and a very long line are mixed, so that one
  // line's fault or size can be seen not to disturb those after it.
  const std::vector<std::string> lines = {
      "lAUAAMM=",
      "QQ",
      "",
      EncodeBase64({0x93, 0x01, 0x02, 0x03}),
      " \t ",
      "lAUAAMM=\r",
      EncodeBase64(Repeated(StringUpdate(1000), 800)),  // 1 MB of Base64
      "lAUAAMM=\xc3\xa9",
      EncodeBase64(kFrames[2]),
  };
  std::string log;
  std::string expected;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    log += lines[i];
    if (i + 1 < lines.size()) log += '\n';  // the last line ends without one
    if (!Blank(lines[i])) {
      expected += Separator(static_cast<int>(i + 1));
      // Each line is run alone through standard input, since the megabyte line would be too long
      // for an argument.
      expected += RunChild({.arguments = {"-"}, .input = lines[i]}).output;
    }
  }
  const TempDir dir;
  const ChildOptions kRuns[] = {{.arguments = {"-l"}, .input = log},
                                {.arguments = {"-l", "-i", dir.Write("log", log)}}};
  for (const ChildOptions& options : kRuns) {
    const ChildResult run = RunChild(options);
    // Size and equality are checked apart, with a plain comparison, so a failure does not print a
    // megabyte of text.
    EXPECT_EQ(run.output.size(), expected.size());
    EXPECT_TRUE(run.output == expected);
    // "QQ" lacks the padding that --url would add.
    EXPECT_EQ(run.errors, kUrlHint);
    EXPECT_EQ(run.ended, "exit 0");
  }
}

TEST(InputRoutes, PacketBeyondTheArgumentLimitDecodes) {
  const ByteVector message = StringUpdate(1000);
  constexpr std::size_t kBase64Size = 10'000'000;
  // Four Base64 characters carry three bytes, so 10,000,000 characters need 7,500,000 bytes. At
  // 1007 bytes a message the division gives 7447, which falls short; the added one makes 7448
  // messages and 10,000,184 characters.
  const std::size_t count = kBase64Size / 4 * 3 / message.size() + 1;
  const std::string packet = EncodeBase64(Repeated(message, count));
  ASSERT_GE(packet.size(), kBase64Size);
  // Relies on a packet printing its messages one after another with nothing between them, so one
  // message's output repeated is the whole.
  const std::string expected = Repeated(RunArgument(EncodeBase64(message)).output, count);
  const TempDir dir;
  const ChildOptions kRuns[] = {{.arguments = {"-"}, .input = packet},
                                {.arguments = {"-i", dir.Write("packet", packet)}}};
  for (const ChildOptions& options : kRuns) {
    const ChildResult run = RunChild(options);
    EXPECT_EQ(run.output.size(), expected.size());
    EXPECT_TRUE(run.output == expected);
    EXPECT_EQ(run.ended, "exit 0");
  }
}

TEST(InputRoutes, LogFromAPipeShowsEachPacketBeforeTheNextLine) {
  int ends[2];
  // Close-on-exec keeps the write end from staying open in the child. If it did, closing it here
  // would not end the child's input and the run would never finish.
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0) << std::strerror(errno);
  ChildProcess process({.arguments = {"-l"}, .inputFd = ends[0]});
  ::close(ends[0]);
  const std::string first = Separator(1) + std::string(kOneUpdate);
  ASSERT_EQ(::write(ends[1], "lAUAAMM=\n", 9), 9);
  // Read while the pipe is still open and the second line unwritten. A program that held its
  // output back until the end of input would deliver nothing here, and the 30 seconds would run
  // out.
  EXPECT_EQ(ReadAtLeast(process.Output(), first.size(), std::chrono::seconds(30)), first);
  ASSERT_EQ(::write(ends[1], "QQ\n", 3), 3);
  ::close(ends[1]);
  // The first packet's text has already been read, so only what came after it is expected in the
  // result.
  const ChildResult run = process.Finish();
  EXPECT_EQ(run.output, Separator(2) + "Error: Base64 decode returned InvalidData\r\n");
  EXPECT_EQ(run.ended, "exit 0");
}

// A string with a control character, which a terminal is shown as a picture.
const std::string kControlPacket = EncodeBase64(kFrames[2]);

TEST(InputRoutes, ColourFollowsTheOptionsThenTheEnvironmentThenTheOutput) {
  // The base for each row below, which copies it and changes arguments, environment and output.
  const ChildOptions terminal = {.arguments = {kControlPacket},
                                 .output = ChildOutput::Terminal(),
                                 .environment = {"TERM=xterm"},
                                 .emptyEnvironment = true};
  // Three reference texts are prepared, and the rows only have to say which one they get. The
  // assertions that follow make sure the texts really differ, as a row would otherwise prove
  // nothing.
  const std::string coloured = RunChild(terminal).output;
  const std::string plain = RunArgument(kControlPacket).output;
  ASSERT_NE(coloured.find("\x1b["), std::string::npos);
  ASSERT_NE(coloured.find("\xe2\x90\x87"), std::string::npos);  // BEL as its control picture
  ASSERT_NE(plain.find('\a'), std::string::npos);
  EXPECT_EQ(ParseTerminalOutput(coloured).finalColor, ConsoleColor::White);

  // Off colour on a terminal, packet bytes are still shown as harmless
  // characters: the coloured text without its colour sequences.
  std::string visible = coloured;
  // Erases from the escape up to and including the next 'm', five characters for "\x1b[90m". The
  // search resumes at the same position, because the text behind has moved down to it.
  for (std::size_t at = visible.find("\x1b["); at != std::string::npos; at = visible.find("\x1b[", at)) {
    visible.erase(at, visible.find('m', at) + 1 - at);
  }
  ASSERT_EQ(visible.find('\a'), std::string::npos);
  ASSERT_NE(visible.find("\xe2\x90\x87"), std::string::npos);

  // Coloured has colour sequences and control pictures, Visible has the pictures alone, and Raw
  // has the packet's own control characters.
  enum class Shown { Coloured, Visible, Raw };
  struct Row {
    std::vector<std::string> flags;
    std::vector<std::string> environment;
    ChildOutput output;
    Shown shown;
  };
  // The rows fix the precedence: --color=always wins over NO_COLOR, and with no option NO_COLOR or
  // TERM=dumb turns colour off on a terminal. An empty NO_COLOR counts as not set. Raw is expected
  // only where the output is a pipe and colour is off.
  const Row kRows[] = {
      {{"--color=always"}, {}, ChildOutput::Pipe(), Shown::Coloured},
      {{"-C"}, {}, ChildOutput::Pipe(), Shown::Coloured},
      {{"--color=always"}, {"NO_COLOR=1"}, ChildOutput::Pipe(), Shown::Coloured},
      {{"--color=auto"}, {}, ChildOutput::Pipe(), Shown::Raw},
      {{"--color=auto"}, {}, ChildOutput::Terminal(), Shown::Coloured},
      {{"-M"}, {}, ChildOutput::Terminal(), Shown::Visible},
      {{"--color=never"}, {}, ChildOutput::Terminal(), Shown::Visible},
      {{}, {"NO_COLOR=1"}, ChildOutput::Terminal(), Shown::Visible},
      {{}, {"NO_COLOR="}, ChildOutput::Terminal(), Shown::Coloured},
      {{}, {"TERM=dumb"}, ChildOutput::Terminal(), Shown::Visible},
      {{"-M"}, {}, ChildOutput::Pipe(), Shown::Raw},
  };
  for (const Row& row : kRows) {
    ChildOptions options = terminal;
    options.arguments = With(row.flags, {kControlPacket});
    // Appended after TERM=xterm, so the TERM=dumb row holds the variable twice and expects the
    // later one to count.
    options.environment.insert(options.environment.end(), row.environment.begin(), row.environment.end());
    options.output = row.output;
    const ChildResult run = RunChild(options);
    SCOPED_TRACE(::testing::PrintToString(row.flags) + " " + ::testing::PrintToString(row.environment));
    EXPECT_EQ(run.output, row.shown == Shown::Coloured  ? coloured
                          : row.shown == Shown::Visible ? visible
                                                        : plain);
    EXPECT_EQ(run.ended, "exit 0");
  }
}

TEST(InputRoutes, SeparatorIsDarkGrayOnATerminal) {
  const ChildResult run = RunChild({.arguments = {"-C", "-l"}, .input = "lAUAAMM=\n"});
  // Only the beginning is compared, since the packet's own text follows. The parameter is looked
  // up by the colour's enum value, so the table and the enum must keep the same order.
  EXPECT_TRUE(run.output.starts_with(
      "\x1b[" + std::string(kForegroundParameters[static_cast<int>(ConsoleColor::DarkGray)]) + "m" +
      Separator(1)))
      << run.output;
}

// Drops the CR of each CR LF and leaves a lone CR alone: "a\r\nb" becomes "a\nb". After the erase
// the position is that of the LF, from which the search can go on.
std::string WithLf(std::string text) {
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
    text.erase(at, 1);
  }
  return text;
}

TEST(InputRoutes, LfEndsEveryLineWithoutCr) {
  const ChildOptions kRuns[] = {
      {.arguments = {EncodeBase64(kFrames.back())}},
      {.arguments = {"-C", EncodeBase64(kFrames.back())}},
      {.arguments = {"-l"}, .input = "lAUAAMM=\r\nQQ\n" + EncodeBase64(kFrames[4])},
  };
  // Copied on purpose, as --lf is inserted for the second run.
  for (ChildOptions options : kRuns) {
    const std::string crLf = RunChild(options).output;
    // Without a CR LF in the first output, the comparison below would hold even if --lf did
    // nothing.
    ASSERT_NE(crLf.find("\r\n"), std::string::npos);
    options.arguments.insert(options.arguments.begin(), "--lf");
    const std::string lf = RunChild(options).output;
    EXPECT_EQ(lf.find('\r'), std::string::npos);
    EXPECT_EQ(lf, WithLf(crLf));
  }
}

// Follows errors in the command line itself. Unreadable input also ends with status 2 but without
// this line, so the rows tell the two apart by it.
constexpr std::string_view kTryHelp = "Try 'wirepeek --help' for more information.\n";

// Status 0 is a finished run, 1 a failed write, 2 a wrong command line or unreadable input, and 3
// a packet error when -e is given. The same bad log appears with and without -e to show that the
// option alone changes 0 into 3.
TEST(InputRoutes, ExitStatusTellsHowTheRunEnded) {
  const TempDir dir;
  const std::string missing = (dir.path() / "missing").string();
  const std::string directory = dir.path().string();
  // Opening a directory for reading succeeds and only reading from it fails, with EISDIR. This
  // reaches the error path of standard input, where the program opens nothing itself.
  const int directoryFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A device on which each write fails with ENOSPC. The rows hold just the descriptor numbers, so
  // both descriptors stay open until the loop is done.
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(directoryFd, 0);
  ASSERT_GE(full, 0);
  const std::string badLog = "lAUAAMM=\nQQ\n";
  struct Row {
    ChildOptions options;
    std::string errors;
    int status;
  };
  const Row kRows[] = {
      {{.arguments = {"-e", "lAUAAMM="}}, "", 0},
      {{.arguments = {"-e", "-l"}, .input = "lAUAAMM=\n\n" + EncodeBase64(kFrames[3])}, "", 0},
      {{.arguments = {"-l"}, .input = badLog}, std::string(kUrlHint), 0},
      {{.arguments = {"-e", "-l"}, .input = badLog}, std::string(kUrlHint), 3},
      {{.arguments = {"-e", "QQ"}}, std::string(kUrlHint), 3},
      {{.arguments = {"-e", EncodeBase64(kFrames[4])}}, "", 3},
      {{.arguments = {"-e", "-x", "94050"}}, "", 3},
      {{.arguments = {"-e", "--raw"}, .input = "\x93\x01\x02\x03"}, "", 3},
      {{.arguments = {"-l"}, .input = badLog, .output = ChildOutput::Into(full)},
       std::string("wirepeek: write error: ") + std::strerror(ENOSPC) + "\n",
       1},
      {{.arguments = {"--bogus", "lAUAAMM="}},
       "wirepeek: unrecognized option '--bogus'\n" + std::string(kTryHelp),
       2},
      {{.arguments = {"-i"}}, "wirepeek: option requires an argument -- 'i'\n" + std::string(kTryHelp), 2},
      {{.arguments = {"--raw", "-l"}},
       "wirepeek: options '--raw' and '--lines' cannot be combined\n" + std::string(kTryHelp),
       2},
      {{.arguments = {"-i", missing}}, "wirepeek: " + missing + ": " + std::strerror(ENOENT) + "\n", 2},
      {{.arguments = {"-l", "-i", directory}},
       "wirepeek: " + directory + ": " + std::strerror(EISDIR) + "\n",
       2},
      {{.arguments = {"-"}, .inputFd = directoryFd},
       "wirepeek: standard input: " + std::string(std::strerror(EISDIR)) + "\n",
       2},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(::testing::PrintToString(row.options.arguments));
    const ChildResult run = RunChild(row.options);
    EXPECT_EQ(run.ended, "exit " + std::to_string(row.status));
    EXPECT_EQ(run.errors, row.errors);
    // Nothing may reach standard output when the command line or the input was refused.
    if (row.status == 2) {
      EXPECT_EQ(run.output, "");
    }
    // Status 3 must come with an error that can be read in the output, not with the number alone.
    if (row.status == 3) {
      EXPECT_NE(run.output.find("Error: "), std::string::npos);
    }
  }
  ::close(directoryFd);
  ::close(full);
}

// In colour, each packet of a log starts from the terminal's own colour, as
// a run of its own would: a status line, which sets none, follows a reset.
TEST(InputRoutes, ColouredLogResetsTheColourAfterEachSeparator) {
  const ChildResult run = RunChild({.arguments = {"-C", "-l"}, .input = "xx\nlAUAAMM=\n"});
  const std::string expected =
      "\x1b[90m==> line 1 <==\r\n\x1b[0mError: Base64 decode returned InvalidData\r\n\x1b[90m==> line 2 <==";
  EXPECT_EQ(run.output.substr(0, expected.size()), expected);
  EXPECT_EQ(run.ended, "exit 0");
}

}  // namespace
}  // namespace wirepeek::testing

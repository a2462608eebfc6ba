/*
 * Feeds hand-built msgpack frames to the dump and checks the exact text, colours or JSON that
 * comes out. Each frame goes through RunPacket into a TokenDump, from there to a text or JSON
 * writer, then through a sink and its output buffer to a string device whose contents are
 * compared. Some tests state the expected output in full or in part. Others compare two dumps that
 * must agree, or check a dump against extents measured separately by TokenExtents. Nothing is
 * shared between runs: every dump builds its own chain of objects.
 */
#include "render/token_dump.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/run_packet.h"
#include "render/dump_json.h"
#include "render/dump_text.h"
#include "render/token_extents.h"
#include "sink/json_sink.h"
#include "sink/monochrome_terminal_sink.h"
#include "sink/output_buffer.h"
#include "sink/plain_sink.h"
#include "sink/terminal_sink.h"
#include "testing/string_device.h"
#include "testing/terminal_text.h"

namespace wirepeek::testing {
namespace {

using Frame = std::vector<std::uint8_t>;

// The dump of `frame` through `Writer` on `Sink`, as the device receives it.
template <template <typename> typename Writer, typename Sink, typename... SinkArguments>
std::string Dump(const Frame& frame, SinkArguments... arguments) {
  // The chain is built from the device outwards because each object is constructed on the one
  // before it, and it is torn down in the reverse order. The text sinks are given the newline as
  // their extra argument; JsonSink is given none.
  StringDevice device;
  const auto storage = std::make_unique<OutputBuffer::Storage>();
  OutputBuffer buffer(device, *storage);
  Sink sink(buffer, arguments...);
  Writer<Sink> writer(sink);
  TokenDump<Writer<Sink>> dump(writer);
  // PrintFrame is expected to return true even for a frame with an error in it: the error is part
  // of the dump, and the tests of error views come through here as well.
  EXPECT_TRUE(RunPacket<TokenDump<Writer<Sink>>>(dump, TextEncoding::Base64).PrintFrame(frame));
  // The flush has to come before the device is read, or the tail of the dump still held in the
  // buffer would be missing from the text.
  buffer.Flush();
  return device.Text();
}

// The trailing underscore keeps this function's name apart from the DumpText writer template that
// it passes on. Plain text is the form most expectations are written in, since it has no colour
// sequences.
std::string DumpText_(const Frame& frame) { return Dump<DumpText, PlainSink>(frame, std::string_view("\n")); }

// The name and the expected text are views, so they must refer to storage that outlives the case,
// as the string literals used below do. The frame is owned by the case.
struct DumpCase {
  std::string_view name;
  Frame frame;
  std::string_view expected;
};

void ExpectDumps(const DumpCase& test) { EXPECT_EQ(DumpText_(test.frame), test.expected) << test.name; }

// Error views: the error line as the text output prints it, the bytes
// around its offset, and a caret under the byte at it.
TEST(TokenDump, ShowsTheBytesAroundAnError) {
  // The caret's column follows from the offset: the offset column first, then three characters a
  // byte. With one-digit offsets the bytes start at column 6, so offset 4 puts the caret after 6 +
  // 4 * 3 = 18 blanks, and offset 2 in a two-byte frame after 12, just past the last byte. A frame
  // of ten bytes takes two-digit offsets and its bytes start at column 8: the error at 9 is marked
  // after 35 blanks, the inner token at 7 after 29. In the last case the two payload bytes left
  // after the failed key are reported as not read, and message 2 still starts at 9.
  const DumpCase cases[] = {
      {"at the first byte",
       {0x01},
       "Error: Unexpected msgpack code 1 (positive fixint) encountered at 0\n"
       "0     01\n"
       "      ^^\n"},
      {"at the last byte: an integer read meets a string",
       {0x94, 0x05, 0x00, 0x02, 0xa1},
       "0 +?  94                                               fixarray         message 1         cut short\n"
       "1 +1  05                                                 positive fixint  topic id          5\n"
       "2 +1  00                                                 positive fixint  timestamp         "
       "00:00:00\n"
       "3 +1  02                                                 positive fixint  data type code    2 (int)\n"
       "Error: Unexpected msgpack code 161 (fixstr) encountered at 4\n"
       "0     94 05 00 02 a1\n"
       "                  ^^\n"},
      {"past the end, just after the last byte",
       {0x94, 0x05},
       "0 +?  94                                               fixarray         message 1         cut short\n"
       "1 +1  05                                                 positive fixint  topic id          5\n"
       "Error: Attempted to read past the end of the stream at 2\n"
       "0     94 05\n"
       "            ^^\n"},
      {"inside a raw payload: the frame's offset, and the inner token that failed",
       {0x94, 0x05, 0x00, 0x05, 0xc4, 0x03, 0x81, 0x01, 0x02, 0x94},
       " 0 +?   94                                               fixarray         message 1         cut "
       "short\n"
       " 1 +1   05                                                 positive fixint  topic id          5\n"
       " 2 +1   00                                                 positive fixint  timestamp         "
       "00:00:00\n"
       " 3 +1   05                                                 positive fixint  data type code    5 "
       "(raw)\n"
       " 4 +5   c4 03 81 01 02                                     bin 8            raw payload       3 "
       "bytes\n"
       " 6 +?   81                                                   fixmap           value (payload +0)  1 "
       "entry\n"
       "Error: Unexpected msgpack code 1 (positive fixint) encountered at 9\n"
       " 0      94 05 00 05 c4 03 81 01 02 94\n"
       "                                   ^^\n"
       "                             ^^ the token that failed in the raw payload\n"},
      {"an error the walk goes on after, inside a raw payload",
       {0x94, 0x05, 0x00, 0x05, 0xc4, 0x03, 0x81, 0xc0, 0x01, 0x94, 0x05, 0x00, 0x00, 0xc3},
       " 0 +9   94                                               fixarray         message 1         bytes 0 "
       "to 8\n"
       " 1 +1   05                                                 positive fixint  topic id          5\n"
       " 2 +1   00                                                 positive fixint  timestamp         "
       "00:00:00\n"
       " 3 +1   05                                                 positive fixint  data type code    5 "
       "(raw)\n"
       " 4 +5   c4 03 81 c0 01                                     bin 8            raw payload       3 "
       "bytes\n"
       " 6 +1   81                                                   fixmap           value (payload +0)  1 "
       "entry\n"
       "Error: Unexpected Nil while reading key at 7\n"
       " 0      94 05 00 05 c4 03 81 c0 01 94 05 00 00 c3\n"
       "                             ^^\n"
       " 7 +2   not read: 2 bytes\n"
       " 9 +5   94                                               fixarray         message 2         bytes 9 "
       "to 13\n"
       "10 +1   05                                                 positive fixint  topic id          5\n"
       "11 +1   00                                                 positive fixint  timestamp         "
       "00:00:00\n"
       "12 +1   00                                                 positive fixint  data type code    0 "
       "(boolean)\n"
       "13 +1   c3                                                 true             value             "
       "True\n"},
  };
  for (const DumpCase& test : cases) ExpectDumps(test);
}

// 16 bytes before the offset and 15 after, however long the frame; an inner
// token out of that reach gets bytes of its own.
TEST(TokenDump, ShowsSixteenBytesEachSideOfTheError) {
  // The payload's 0x14 = 20 bytes are the 0x81, the failing 0x01 at offset 7 and the 18 counted
  // bytes, so it fills offsets 6 to 25 and the error is reported at 26. The window is then 10 to
  // 41. Offset 7 lies before it, so the inner token gets a second row, from the frame's start, as
  // 7 - 16 would be negative, to 7 + 15 = 22. The counted bytes make it visible where each row
  // begins and ends.
  Frame frame = {0x94, 0x05, 0x00, 0x05, 0xc4, 0x14, 0x81, 0x01};
  for (std::uint8_t k = 0; k < 18; ++k) frame.push_back(k);
  for (std::uint8_t k = 0; k < 20; ++k) frame.push_back(0xc0);
  const std::string dump = DumpText_(frame);
  const std::string_view tail =
      "Error: Unexpected msgpack code 1 (positive fixint) encountered at 26\n"
      "10      02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 "
      "c0\n"
      "                                                        ^^\n"
      " 0      94 05 00 05 c4 14 81 01 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e\n"
      "                             ^^ the token that failed in the raw payload\n";
  // A dump shorter than the tail must stop the test here: the unsigned subtraction below would
  // wrap and substr would throw. The token lines before the error are left out of the comparison.
  ASSERT_GE(dump.size(), tail.size());
  EXPECT_EQ(dump.substr(dump.size() - tail.size()), tail);
}

// What the walk reads, in its order: a token it meets again is shown again;
// a long token's bytes go on in rows of 16, a very long one's first and
// last rows with the count between.
TEST(TokenDump, ShowsWhatTheWalkReadsInItsOrder) {
  // A str 8 of 0x50 = 80 bytes: with its two header bytes the token takes 82, at offsets 4 to 85.
  // Its first row shows offsets 4 to 19 and its last 70 to 85, which leaves 82 - 32 = 50 bytes for
  // the count between them. The value is cut after 40 characters.
  Frame longString = {0x94, 0x01, 0x00, 0x04, 0xd9, 0x50};
  for (int k = 0; k < 0x50; ++k) longString.push_back(static_cast<std::uint8_t>('a' + k % 26));
  // In the first case the walk does not move past the extension, so both elements are shown at
  // offset 5 and the error is reported there too; the message's extent ends before it, at 4. In
  // the second the bin 16 token has 3 + 16 = 19 bytes, so its second row holds three and starts at
  // 11 + 16 = 27. Two rows are shown whole, with no count between them.
  const DumpCase cases[] = {
      {"an extension met twice, never read",
       {0x94, 0x01, 0x00, 0x10, 0x92, 0xd4, 0x07, 0x2a},
       "0 +5  94                                               fixarray         message 1         bytes 0 to "
       "4\n"
       "1 +1  01                                                 positive fixint  topic id          1\n"
       "2 +1  00                                                 positive fixint  timestamp         "
       "00:00:00\n"
       "3 +1  10                                                 positive fixint  data type code    16 (bool "
       "array)\n"
       "4 +1  92                                                 fixarray         value             2 "
       "elements\n"
       "5 +3  d4 07 2a                                             fixext 1         element [0]       "
       "<unknown>, not read\n"
       "5 +3  d4 07 2a                                             fixext 1         element [1]       "
       "<unknown>, not read\n"
       "Error: Unexpected msgpack code 212 (fixext 1) encountered at 5\n"
       "0     94 01 00 10 92 d4 07 2a\n"
       "                     ^^\n"},
      {"a map's keyed values, and a token of two rows",
       {0x94, 0x01, 0x00, 0x11, 0x81, 0xa5, 's', 'p', 'e', 'e', 'd', 0xc5, 0x00, 0x10, 0,
        1,    2,    3,    4,    5,    6,    7,   8,   9,   10,  11,  12,   13,   14,   15},
       " 0 +30  94                                               fixarray         message 1         bytes 0 "
       "to 29\n"
       " 1 +1   01                                                 positive fixint  topic id          1\n"
       " 2 +1   00                                                 positive fixint  timestamp         "
       "00:00:00\n"
       " 3 +1   11                                                 positive fixint  data type code    17 "
       "(float64 array)\n"
       " 4 +26  81                                                 fixmap           value             1 "
       "entry\n"
       " 5 +6   a5 73 70 65 65 64                                    fixstr           key               "
       "speed\n"
       "11 +19  c5 00 10 00 01 02 03 04 05 06 07 08 09 0a 0b 0c      bin 16           value of \"speed\"  16 "
       "bytes\n"
       "27      0d 0e 0f\n"},
      {"a very long string", longString,
       " 0 +86  94                                               fixarray         message 1         bytes 0 "
       "to 85\n"
       " 1 +1   01                                                 positive fixint  topic id          1\n"
       " 2 +1   00                                                 positive fixint  timestamp         "
       "00:00:00\n"
       " 3 +1   04                                                 positive fixint  data type code    4 "
       "(str)\n"
       " 4 +82  d9 50 61 62 63 64 65 66 67 68 69 6a 6b 6c 6d 6e    str 8            value             "
       "\"abcdefghijklmnopqrstuvwxyzabcdefghijklmn...\"\n"
       "        ... 50 bytes ...\n"
       "70      6d 6e 6f 70 71 72 73 74 75 76 77 78 79 7a 61 62\n"},
  };
  for (const DumpCase& test : cases) ExpectDumps(test);
}

// A nesting as deep as a packet can hold dumps in full; past 16 levels the
// indentation stops growing and shows the depth.
TEST(TokenDump, DumpsTheDeepestNestingInFull) {
  // Each 0x91 is an array of one element, so each byte opens one more level. The arrays take
  // offsets 4 to 98003 and the integer 98004. The message is at depth 0 and the outermost array at
  // depth 1, so a token's depth here is its offset less 3, which gives 98001 for the integer.
  constexpr int kLevels = 98'000;
  Frame frame = {0x94, 0x01, 0x00, 0x11};
  frame.insert(frame.end(), kLevels, 0x91);
  frame.push_back(0x2a);
  const std::string dump = DumpText_(frame);
  const std::string_view last =
      "98004 +1      2a                                                                 (depth 98001) "
      "positive fixint  "
      "element [0]       42\n";
  ASSERT_GE(dump.size(), last.size());
  EXPECT_EQ(dump.substr(dump.size() - last.size()), last);
  // The first level past the limit is depth 17, at offset 20. Its extent runs to the end of the
  // 98005-byte frame: 98005 - 20 = 97985. The leading newline in the pattern ties the match to the
  // start of a line.
  EXPECT_NE(dump.find("\n   20 +97985  91                                               "
                      "                     (depth 17) fixarray         element [0]       1 element\n"),
            std::string::npos);
}

// On a terminal: offsets and bytes DarkGray, the format Cyan, the role
// White, the value in the text output's colours, the error Red.
TEST(TokenDump, ColoursATerminal) {
  using C = ConsoleColor;
  // The string's one byte is ESC, which must not reach the terminal raw inside the value: the
  // bytes column shows it as 1b, and the value as a visible picture in a colour of its own.
  const std::string bytes =
      Dump<DumpText, TerminalSink>({0x94, 0x05, 0x00, 0x04, 0xa1, 0x1b}, std::string_view("\n"));
  // The list is written column by column, so neighbours may share a colour, as the end of the
  // first line and the offset of the second do. Normalized brings it to the form in which the
  // parsed output is compared.
  const std::vector<Piece> expected = Normalized({
      {C::DarkGray, "0 +6  94                                               "},
      {C::Cyan, "fixarray         "},
      {C::White, "message 1         "},
      {C::DarkGray, "bytes 0 to 5\n"},
      {C::DarkGray, "1 +1  05                                                 "},
      {C::Cyan, "positive fixint  "},
      {C::White, "topic id          5\n"},
      {C::DarkGray, "2 +1  00                                                 "},
      {C::Cyan, "positive fixint  "},
      {C::White, "timestamp         "},
      {C::Cyan, "00:00:00\n"},
      {C::DarkGray, "3 +1  04                                                 "},
      {C::Cyan, "positive fixint  "},
      {C::White, "data type code    "},
      {C::DarkCyan, "4"},
      {C::DarkGray, " (str)\n"},
      {C::DarkGray, "4 +2  a1 1b                                              "},
      {C::Cyan, "fixstr           "},
      {C::White, "value             "},
      {C::DarkGray, "\""},
      {C::Green, "\xe2\x90\x9b"},  // ESC as its control picture
      {C::DarkGray, "\"\n"},
  });
  EXPECT_EQ(ParseTerminalOutput(bytes).pieces, expected);

  // The frame fails at its first byte, so no token line comes before the error and the three parts
  // of the error view can be compared alone. The caret is red like the message, while the bytes
  // keep the grey of the token lines.
  const std::string error = Dump<DumpText, TerminalSink>({0x01}, std::string_view("\n"));
  EXPECT_EQ(ParseTerminalOutput(error).pieces,
            Normalized({{C::Red, "Error: Unexpected msgpack code 1 (positive fixint) encountered at 0\n"},
                        {C::DarkGray, "0     01\n"},
                        {C::Red, "      ^^\n"}}));
}

// The data type code's line names the code's type, or says it names none,
// for codes below 100 (written from a table) and above.
TEST(TokenDump, NamesTheDataTypeOfEveryCode) {
  // The codes 0x63 and 0x64 are 99 and 100, the two sides of the boundary between the table and
  // the larger codes. 0x7f is the largest code a positive fixint can hold, which the expected line
  // relies on, as it shows one byte and that format's name.
  const struct {
    std::uint8_t code;
    std::string_view shown;
  } cases[] = {
      {0x00, "0 (boolean)"},        {0x04, "4 (str)"},        {0x05, "5 (raw)"},
      {0x06, "6 (invalid)"},        {0x0f, "15 (invalid)"},   {0x10, "16 (bool array)"},
      {0x11, "17 (float64 array)"}, {0x14, "20 (str array)"}, {0x15, "21 (invalid)"},
      {0x63, "99 (invalid)"},       {0x64, "100 (invalid)"},  {0x7f, "127 (invalid)"},
  };
  for (const auto& test : cases) {
    // The value is a nil whatever the code, so some of these messages do not fit their type. That
    // does not matter here, because the code's line is the only one looked for.
    const std::string dump = DumpText_({0x94, 0x01, 0x00, test.code, 0xc0});
    constexpr std::string_view kDigits = "0123456789abcdef";
    // The 49 blanks fill up the bytes column. Sixteen bytes take 47 characters and this one byte
    // takes 2, which leaves 45; two more separate the columns and two indent the format by one
    // level. The code is written as two hex digits, so 0x63 gives "63".
    const std::string line = std::string("3 +1  ") + kDigits[test.code >> 4] + kDigits[test.code & 15] +
                             std::string(49, ' ') + "positive fixint  data type code    " +
                             std::string(test.shown) + "\n";
    EXPECT_NE(dump.find(line), std::string::npos) << dump << "\nhas no line\n" << line;
  }
}

// A string or key that the frame holds many bytes after is checked and
// copied as one window, one near the frame's end in pieces: each must show
// the same, on every text sink and as JSON, for every length around the
// pieces and the shown part, and bytes that a sink shows its own way
// anywhere in it (a JSON string escapes the quote and the backslash).
TEST(TokenDump, ShowsAStringAsItsPiecesDoWhereTheFrameHoldsMoreAfterIt) {
  // Writes a token's header in its shortest form here: the length within the code byte below 32,
  // if the type has such a form, else a code and one length byte. A string of 31 bytes gets 0xbf,
  // one of 32 gets 0xd9 0x20. Zero for `fixed` means there is no such form, as for bin. The length
  // must fit in one byte; the largest used is the 125 bytes of a raw payload whose key and value
  // have 60 each.
  const auto header = [](Frame& frame, std::size_t size, std::uint8_t fixed, std::uint8_t eight) {
    if (fixed != 0 && size < 32) {
      frame.push_back(static_cast<std::uint8_t>(fixed | size));
    } else {
      frame.insert(frame.end(), {eight, static_cast<std::uint8_t>(size)});
    }
  };
  const auto string = [&](Frame& frame, std::string_view text) {
    header(frame, text.size(), 0xa0, 0xd9);
    frame.insert(frame.end(), text.begin(), text.end());
  };
  // A message of one string 100 bytes long: it keeps every frame here at
  // three digits of offsets.
  Frame padding = {0x94, 0x01, 0x00, 0x04};
  // Equal offset widths are what make the dumps comparable. The padding is 4 + 2 + 100 = 106
  // bytes, and the longest frame built below has 106 + 131 + 106 = 343. Were the shorter frame to
  // need fewer digits than the longer, every line's columns would shift.
  string(padding, std::string(100, 'p'));

  std::vector<std::string> texts;
  // The lengths lie around multiples of 8 and 16 and around 40, the number of characters a text
  // dump shows of a string before it cuts it.
  for (const std::size_t length :
       {0U, 1U, 3U, 7U, 8U, 15U, 16U, 17U, 31U, 32U, 39U, 40U, 41U, 47U, 48U, 60U}) {
    texts.emplace_back(length, 'k');
    // An escape, a delete, a two-byte character, a byte that is not valid UTF-8, a NUL, a quote
    // and a backslash. The NUL needs its explicit length, because a view made from the literal
    // alone would end before it and be empty.
    for (const std::string_view odd :
         {std::string_view("\x1b"), std::string_view("\x7f"), std::string_view("\xc3\xa9"),
          std::string_view("\xff"), std::string_view("\0", 1), std::string_view("\""),
          std::string_view("\\")}) {
      for (const std::size_t at : {std::size_t{0}, length / 2, length - 1, std::size_t{40}}) {
        // For the empty string `length - 1` wraps to a huge value, and 40 is out of range for
        // lengths up to 40. Both are skipped before `at` is used as a position.
        if (length == 0 || at >= length) continue;
        std::string text(length, 'k');
        text.replace(at, 1, odd);
        // Putting in the two-byte character makes the text one byte too long, and the cut restores
        // the length. At the last position this leaves the lead byte 0xc3 alone, so a character
        // broken off by the string's end is covered as well.
        texts.push_back(text.substr(0, length));
      }
    }
  }
  for (const std::string& text : texts) {
    // The string as a message's value, and as a key and its value in a
    // raw payload.
    Frame value = padding;
    value.insert(value.end(), {0x94, 0x02, 0x00, 0x04});
    string(value, text);
    // A map of one entry whose key and value are the same text, so one frame covers the string in
    // both roles. It is built first because the bin header around it needs its finished size.
    Frame map = {0x81};
    string(map, text);
    string(map, text);
    Frame keyed = padding;
    keyed.insert(keyed.end(), {0x94, 0x03, 0x00, 0x05});
    header(keyed, map.size(), 0, 0xc4);
    keyed.insert(keyed.end(), map.begin(), map.end());
    for (const Frame& last : {value, keyed}) {
      Frame followed = last;
      followed.insert(followed.end(), padding.begin(), padding.end());
      SCOPED_TRACE(::testing::Message()
                   << "a string of " << text.size() << " bytes: " << ::testing::PrintToString(text));
      // The longer frame has one more message at its end, so its dump must begin with the whole
      // dump of the shorter one. If it is too short, substr returns what there is and the
      // comparison fails without throwing.
      const auto expectPrefix = [](const std::string& whole, const std::string& start) {
        EXPECT_EQ(whole.substr(0, start.size()), start);
      };
      expectPrefix(DumpText_(followed), DumpText_(last));
      expectPrefix(Dump<DumpText, TerminalSink>(followed, std::string_view("\n")),
                   Dump<DumpText, TerminalSink>(last, std::string_view("\n")));
      expectPrefix(Dump<DumpText, MonochromeTerminalSink>(followed, std::string_view("\n")),
                   Dump<DumpText, MonochromeTerminalSink>(last, std::string_view("\n")));
      expectPrefix(Dump<DumpJson, JsonSink>(followed), Dump<DumpJson, JsonSink>(last));
    }
  }
}

// Each message's and container's extent, whether the dump held the message
// until it ended or measured the frame ahead: for a message too long to
// hold, and after an error, the rest of the frame takes the walk ahead, and
// every opening must still get its own extent.
TEST(TokenDump, ShowsEachOpeningItsOwnExtent) {
  // Where an opening's header is, how long it is, and its extent.
  struct Opening {
    // The extent is text because it is matched against the JSON as written: a number, or null for
    // an opening whose end the frame does not hold.
    std::size_t offset;
    int length;
    std::string_view extent;
  };
  struct Part {
    Frame bytes;
    std::vector<Opening> openings;  // offsets in the part
  };
  // The extents count from the opening's first header byte to the end of its last element. For the
  // long array that is 3 + 300 = 303, and with the four bytes before it 307 for the message. In
  // the payload part the map at 6 takes the remaining six bytes and the array at 9 the last three.
  // The cut part promises two elements and holds one, so neither of its openings ends; it can
  // stand only at the end of a frame.
  const Part text = {{0x94, 0x01, 0x00, 0x04, 0xa2, 'a', 'b'}, {{0, 1, "7"}}};
  Part longArray = {{0x94, 0x02, 0x00, 0x12, 0xdc, 0x01, 0x2c}, {{0, 1, "307"}, {4, 3, "303"}}};
  longArray.bytes.insert(longArray.bytes.end(), 300, 0x01);
  const Part payload = {{0x94, 0x03, 0x00, 0x05, 0xc4, 0x06, 0x81, 0xa1, 'a', 0x92, 0x01, 0x02},
                        {{0, 1, "12"}, {6, 1, "6"}, {9, 1, "3"}}};
  const Part cut = {{0x94, 0x04, 0x00, 0x12, 0x92, 0x01}, {{0, 1, "null"}, {4, 1, "null"}}};
  const std::vector<std::vector<const Part*>> frames = {
      {&text, &payload, &text},
      {&text, &longArray, &payload, &text},
      {&payload, &text, &cut},
      {&text, &payload, &longArray, &longArray, &payload, &cut},
  };
  for (const std::vector<const Part*>& parts : frames) {
    Frame frame;
    std::vector<Opening> openings;
    for (const Part* part : parts) {
      for (const Opening& opening : part->openings) {
        // The part's offsets become offsets in the frame, so this must run before the part's bytes
        // are appended. After the 7 bytes of `text`, the payload's map at 6 is expected at 13.
        openings.push_back({frame.size() + opening.offset, opening.length, opening.extent});
      }
      frame.insert(frame.end(), part->bytes.begin(), part->bytes.end());
    }
    const std::string json = Dump<DumpJson, JsonSink>(frame);
    for (const Opening& opening : openings) {
      // The commas after the numbers keep a match exact: an extent of 7 is not found in one of 70,
      // nor an offset of 1 in 13.
      const std::string member = "\"offset\":" + std::to_string(opening.offset) +
                                 ",\"length\":" + std::to_string(opening.length) +
                                 ",\"extent\":" + std::string(opening.extent) + ",";
      EXPECT_NE(json.find(member), std::string::npos)
          << member << " in a frame of " << parts.size() << " parts";
    }
  }
}

// A message too long to hold whose value is a flat array takes its extents
// from the array's structure; one the walk would not read plainly, from the
// walk ahead. Either way each opening's extent must be the one the walk
// ahead finds.
TEST(TokenDump, MeasuresALongFlatArrayAsTheWalkAheadDoes) {
  // Builds an array 16 of `count` elements, all alike but the last, so that the one that matters
  // comes after a long plain run. The count is written high byte first: 300 gives 0x01 0x2c. It
  // must be at least 1, since `last` is appended in any case.
  const auto array = [](std::size_t count, const Frame& element, const Frame& last) {
    Frame value = {0xdc, static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count)};
    for (std::size_t k = 0; k + 1 < count; ++k) value.insert(value.end(), element.begin(), element.end());
    value.insert(value.end(), last.begin(), last.end());
    return value;
  };
  const Frame usualHead = {0x94, 0x02, 0x00, 0x11};
  const Frame generalHead = {0xdc, 0x00, 0x04, 0x02, 0x00, 0x14};  // an array 16 of four
  const Frame float64 = {0xcb, 0x40, 0x09, 0x21, 0xfb, 0x54, 0x44, 0x2d, 0x18};
  const Frame text = {0xa2, 'a', 'b'};
  const Frame next = {0x94, 0x03, 0x00, 0x04, 0xa1, 'x'};
  // The two uint 64 cases differ in the top bit: with 0x7f in front the number still fits a signed
  // 64-bit integer, with 0x80 it does not. The last case declares five bytes of bin data and
  // brings one, so in the whole frame it takes the first four bytes of the next message as its
  // own.
  const std::vector<Frame> values = {
      array(300, float64, float64),
      array(300, text, {0xd9, 0x03, 'a', 'b', 'c'}),
      array(300, {0x01}, {0xcf, 0x7f, 0, 0, 0, 0, 0, 0, 0}),
      // Each of these the structure refuses.
      array(300, {0x01}, {0xd4, 0x01, 0x02}),
      array(300, {0x01}, {0xcf, 0x80, 0, 0, 0, 0, 0, 0, 0}),
      array(300, {0x01}, {0x91, 0x01}),
      array(300, {0xc4, 0x01, 0x00}, {0xc4, 0x05, 0x00}),
  };
  std::vector<Frame> frames;
  for (const Frame& value : values) {
    // Each value is tried after both heads, and each frame whole and cut. For the float64 array, 3
    // + 300 * 9 = 2703 bytes, the cut after the usual head falls at 4 + 1351 = 1355, in the middle
    // of an element.
    for (const Frame* head : {&usualHead, &generalHead}) {
      Frame frame = *head;
      frame.insert(frame.end(), value.begin(), value.end());
      frame.insert(frame.end(), next.begin(), next.end());
      frames.push_back(frame);
      // The frame cut inside the array.
      frames.emplace_back(frame.begin(),
                          frame.begin() + static_cast<std::ptrdiff_t>(head->size() + value.size() / 2));
    }
  }
  for (const Frame& frame : frames) {
    SCOPED_TRACE(::testing::Message() << "a frame of " << frame.size() << " bytes from "
                                      << ::testing::PrintToString(Frame(frame.begin(), frame.begin() + 8)));
    // The reference: the whole frame measured ahead from its start, whichever way the dump chooses
    // for its own extents.
    TokenExtents ahead;
    ahead.Measure(frame);
    const std::string json = Dump<DumpJson, JsonSink>(frame);
    // Openings are matched by their order, not by offset: the n-th extent in the JSON is compared
    // with the n-th end that the measuring recorded. One opening missed or added by either side
    // would shift all comparisons after it.
    std::size_t opening = 0;
    for (std::size_t at = json.find("\"extent\":"); at != std::string::npos;
         at = json.find("\"extent\":", at + 1), ++opening) {
      // Each of the two member names takes 9 characters with its quotes and colon, hence the 9
      // here and below. The search goes backwards because an object's offset is written before its
      // extent. For the array of short strings at offset 4, 3 + 299 * 3 + 5 = 905 bytes long, the
      // recorded end is 909 and the extent 909 - 4 = 905.
      const std::size_t offsetAt = json.rfind("\"offset\":", at) + 9;
      const std::int32_t offset = std::stoi(json.substr(offsetAt));
      const std::int32_t end = ahead.EndOf(opening);
      const std::string extent = json.substr(at + 9, json.find(',', at) - at - 9);
      EXPECT_EQ(extent, end < 0 ? "null" : std::to_string(end - offset)) << "the opening at " << offset;
    }
    // The message and its array make two openings even in a cut frame. Without this check, a dump
    // with no extents at all would pass, as the loop would have nothing to compare.
    EXPECT_GE(opening, 2U) << json.substr(0, 400);
  }
}

// --json: an object a token, and an error as --json writes one outside a
// message.
TEST(TokenDump, WritesAJsonObjectPerToken) {
  // The map promises an entry, but the frame ends after its key, so the message and the map have a
  // null extent and the error is at 9, the frame's size. The topic id 0xff is read as -1. The
  // payload's bytes 81 a1 6b are "gaFr" in Base64, and payload offsets count from its first byte
  // at 6, so the key at 7 has 1.
  const std::string json = Dump<DumpJson, JsonSink>({0x94, 0xff, 0x00, 0x05, 0xc4, 0x03, 0x81, 0xa1, 'k'});
  EXPECT_EQ(
      json,
      "{\"kind\":\"token\",\"offset\":0,\"length\":1,\"extent\":null,\"format\":\"fixarray\",\"depth\":0,"
      "\"role\":\"message 1\",\"value\":4}\n"
      "{\"kind\":\"token\",\"offset\":1,\"length\":1,\"format\":\"negative fixint\",\"depth\":1,"
      "\"role\":\"topic id\",\"value\":-1}\n"
      "{\"kind\":\"token\",\"offset\":2,\"length\":1,\"format\":\"positive fixint\",\"depth\":1,"
      "\"role\":\"timestamp\",\"value\":0}\n"
      "{\"kind\":\"token\",\"offset\":3,\"length\":1,\"format\":\"positive fixint\",\"depth\":1,"
      "\"role\":\"data type code\",\"value\":5}\n"
      "{\"kind\":\"token\",\"offset\":4,\"length\":5,\"format\":\"bin 8\",\"depth\":1,"
      "\"role\":\"raw payload\",\"value\":{\"bin\":\"gaFr\"}}\n"
      "{\"kind\":\"token\",\"offset\":6,\"length\":1,\"extent\":null,\"format\":\"fixmap\",\"depth\":2,"
      "\"payload_offset\":0,\"role\":\"value\",\"value\":1}\n"
      "{\"kind\":\"token\",\"offset\":7,\"length\":2,\"format\":\"fixstr\",\"depth\":3,"
      "\"payload_offset\":1,\"role\":\"key\",\"value\":\"k\"}\n"
      "{\"kind\":\"error\",\"message\":\"Attempted to read past the end of the stream\",\"offset\":9,"
      "\"payload_failure_offset\":9}\n");
}

}  // namespace
}  // namespace wirepeek::testing

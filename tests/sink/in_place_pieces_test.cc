/*
 * Checks the short-text helpers on their own and then the sinks on whole frames. The first two
 * tests run through every length, place and chosen byte, and compare the checks and copies of
 * ShortText and TextWindow with plain byte rules. The last test sends nested maps through
 * PlainSink and TerminalSink into a StringDevice and requires the same result as the console path
 * gives for the same frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "msgpack/message_pack_reader.h"
#include "render/text_renderer.h"
#include "sink/output_buffer.h"
#include "sink/output_device.h"
#include "sink/plain_sink.h"
#include "sink/short_text.h"
#include "sink/terminal_sink.h"
#include "sink/text_window.h"
#include "testing/console_program.h"
#include "testing/recording_console.h"
#include "testing/string_device.h"
#include "testing/terminal_text.h"
#include "walk/message_loop.h"

namespace wirepeek::testing {
namespace {

using ByteVector = std::vector<std::uint8_t>;

// Every place of every short length, and a byte of each kind there.
TEST(ShortText, ChecksAndCopiesEveryByteOfEveryLength) {
  // Chosen around the limits: 0x1f and 0x20, 0x7e and 0x7f, 0x7f and 0x80 fall on different sides
  // of a check.
  const unsigned char kinds[] = {0x00, 0x09, 0x1f, 0x20, 0x41, 0x7e, 0x7f, 0x80, 0x9b, 0xe9, 0xff};
  for (std::size_t length = 0; length <= ShortText::kMaxLength; ++length) {
    // The empty text has no place to change but still gets one pass, and it counts as both ASCII
    // and printable.
    for (std::size_t place = 0; place < std::max<std::size_t>(length, 1); ++place) {
      for (const unsigned char kind : kinds) {
        std::string text(length, 'a');
        if (length > 0) text[place] = static_cast<char>(kind);
        SCOPED_TRACE(::testing::Message()
                     << "length " << length << ", byte " << int{kind} << " at " << place);
        const bool ascii = length == 0 || kind < 0x80;
        const bool printable = length == 0 || (kind >= 0x20 && kind < 0x7f);
        EXPECT_EQ(ShortText(text).IsAscii(), ascii);
        EXPECT_EQ(ShortText(text).IsPrintable(), printable);
        // One byte longer than the longest text, so that a write past the text's length always
        // destroys a '#'.
        std::string copy(ShortText::kMaxLength + 1, '#');
        ShortText(text).CopyTo(copy.data());
        EXPECT_EQ(copy, text + std::string(copy.size() - length, '#'));
      }
    }
  }
}

// The same in one window, whatever stands in it past the text: the bytes
// there are of every kind, and none may count or be copied as the text.
TEST(TextWindow, ChecksAndCopiesEveryByteOfEveryLength) {
  // The neighbours of the quote 0x22 and the backslash 0x5c are included, so a comparison that is
  // off by one is noticed.
  const unsigned char kinds[] = {0x00, 0x09, 0x1f, 0x20, 0x21, 0x22, 0x23, 0x41, 0x5b,
                                 0x5c, 0x5d, 0x7e, 0x7f, 0x80, 0x9b, 0xe9, 0xff};
  for (std::size_t length = 0; length <= TextWindow::kMaxLength; ++length) {
    for (std::size_t place = 0; place < std::max<std::size_t>(length, 1); ++place) {
      for (const unsigned char kind : kinds) {
        // Each value except 0x41 would turn at least one check to false if it were counted as
        // text: 0x00 and 0x7f are not printable, 0xc3 is not ASCII, and the quote and backslash
        // are not plain in JSON.
        for (const unsigned char beyond : {std::uint8_t{0x41}, std::uint8_t{0x00}, std::uint8_t{0x7f},
                                           std::uint8_t{0xc3}, std::uint8_t{'"'}, std::uint8_t{'\\'}}) {
          // Always kReach bytes, however short the text is.
          std::vector<std::uint8_t> window(TextWindow::kReach, beyond);
          std::fill_n(window.begin(), length, std::uint8_t{'a'});
          if (length > 0) window[place] = kind;
          SCOPED_TRACE(::testing::Message() << "length " << length << ", byte " << int{kind} << " at "
                                            << place << ", then " << int{beyond});
          const bool ascii = length == 0 || kind < 0x80;
          const bool printable = length == 0 || (kind >= 0x20 && kind < 0x7f);
          const TextWindow text(window.data(), length);
          EXPECT_EQ(text.IsAscii(), ascii);
          EXPECT_EQ(text.IsPrintable(), printable);
          EXPECT_EQ(text.IsJsonPlain(), length == 0 || (printable && kind != '"' && kind != '\\'));
          // Unlike the ShortText test, this one allows bytes after the text to be overwritten
          // within kReach; only the byte behind that must survive. The returned pointer tells
          // where the text ends.
          std::string copy(TextWindow::kReach + 1, '#');
          EXPECT_EQ(text.CopyTo(copy.data()), copy.data() + length);
          EXPECT_EQ(copy.substr(0, length),
                    std::string(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(length)));
          EXPECT_EQ(copy.back(), '#');
        }
      }
    }
  }
}

// What a frame prints through `Sink` into a device.
template <typename Sink>
std::string ThroughSink(const ByteVector& frame) {
  StringDevice device;
  const auto storage = std::make_unique<OutputBuffer::Storage>();
  OutputBuffer buffer(device, *storage);
  Sink sink(buffer);
  MessagePackReader reader{Bytes(frame)};
  TextRenderer<Sink> renderer(sink);
  MessageLoop<TextRenderer<Sink>>(renderer).ReadBytes(reader);
  // The order matters: the sink writes into the buffer, so it has to finish before the buffer is
  // flushed, and the device is read last.
  sink.Finish();
  buffer.Flush();
  return device.Text();
}

ByteVector String(const std::string& text) {
  // Holds for up to 31 bytes: 17 gives 0xb1, but 32 would give 0xa0 again, the code of an empty
  // string. The longest text used here has 17.
  ByteVector bytes = {static_cast<std::uint8_t>(0xa0 | text.size())};
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

// An update whose value is a map of each text to itself as a string,
// inside `depth` arrays: keys and strings of every short length and just
// beyond, with bytes a sink cannot write as they are, at indentations on
// both sides of the deepest one written in place.
ByteVector NestedMap(int depth, const std::vector<std::string>& texts) {
  ByteVector frame;
  frame.reserve(1024);
  frame.insert(frame.end(), {0x94, 0x01, 0x00, 0x11});
  // Arrays of two: the first element is the next level or the map, the second is a 0x01 added at
  // the end. Lines are thus also printed after the map, at each shallower indentation.
  frame.resize(frame.size() + static_cast<std::size_t>(depth), 0x92);
  frame.push_back(0xde);  // map 16
  frame.push_back(0x00);
  // The high length byte is fixed at zero, so at most 255 texts fit.
  frame.push_back(static_cast<std::uint8_t>(texts.size()));
  for (const std::string& text : texts) {
    const ByteVector string = String(text);
    frame.insert(frame.end(), string.begin(), string.end());
    frame.insert(frame.end(), string.begin(), string.end());
  }
  for (int level = 0; level < depth; ++level) frame.push_back(0x01);
  return frame;
}

TEST(InPlacePieces, PrintWhatTheConsolePathPrints) {
  std::vector<std::string> texts = {"", "k", "abc", "abcd", "abcdefg", "abcdefgh"};
  // Each odd byte ends one text of 3 bytes and one of 16.
  for (const char odd : {'\x07', '\x1b', '\x7f', '\x80', '\xe9'}) {
    texts.push_back(std::string("ab") + odd);
    texts.push_back(std::string(15, 'x') + odd);
  }
  texts.push_back(std::string(16, 'y'));
  texts.push_back(std::string(17, 'z'));
  for (const int depth : {0, 1, 30, 31, 32, 33, 40}) {
    SCOPED_TRACE(::testing::Message() << "depth " << depth);
    const ByteVector frame = NestedMap(depth, texts);

    RecordingConsole console;
    MessagePackReader reader{Bytes(frame)};
    ConsoleProgram::ReadBytes(reader, console);
    // Compared inside EXPECT_TRUE, so a failure does not print both long outputs; the depth in the
    // trace tells which frame it was.
    EXPECT_TRUE(ThroughSink<PlainSink>(frame) == Encoded(console.Text(), Utf8));

    UnbufferedTerminal terminal;
    // The first reader has already moved through the frame, so this run needs its own.
    MessagePackReader again{Bytes(frame)};
    ConsoleProgram::ReadBytes(again, terminal);
    // The terminal output is parsed back into coloured pieces, so the comparison is about what is
    // shown and not about the exact bytes sent.
    const TerminalText shown = ParseTerminalOutput(ThroughSink<TerminalSink>(frame));
    EXPECT_TRUE(shown.pieces == Normalized(terminal.Recorded().Pieces()));
  }
}

}  // namespace
}  // namespace wirepeek::testing

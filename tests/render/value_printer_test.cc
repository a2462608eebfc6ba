/*
 * Checks, character by character and colour by colour, what the program prints for MessagePack
 * values placed in hand-built update frames. Small frames are listed in tables and compared as
 * coloured pieces, and the offsets in their error lines pin how far the reader had moved when it
 * failed. The last three tests use frames of about 98,000 bytes whose output runs to billions of
 * characters. For these, NestedOutput produces the expected runs one step at a time,
 * CheckingConsole pulls them as the program writes, and ExpectNestedOutput joins the two and
 * confirms that nothing is left over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "testing/console_program.h"
#include "testing/frame_pieces.h"

namespace wirepeek::testing {
namespace {

using C = ConsoleColor;

// An update of data type 17, whose value starts at offset 4 and goes to the
// generic printer as it is.
ByteVector Value(const ByteVector& value) { return Concat({{0x94, 0x01, 0x00, 0x11}, value}); }

// Must match the four bytes that Value puts in front of each value; a change to those bytes needs
// a change here and in the length of 32 used by the nesting tests.
const Pieces kHeader = UpdateHeader("1", "00:00:00");

// For values that are printed to their end. The line end comes even when the value itself prints
// nothing, as with the empty bin 8. Cases that raise a failure join their pieces by hand, because
// no line end follows the error there.
Pieces Printed(const Pieces& value) { return Joined({kHeader, value, LineEnd()}); }

TEST(ValuePrinter, PrintsEachScalar) {
  // A float 64 is narrowed to 32 bits before printing: 1e300 exceeds the largest float, about
  // 3.4e38, and becomes Infinity, while 1/3 shows the digits of the nearest float. A string takes
  // three pieces because its text has its own colour; with no text between them, the two quotes of
  // an empty string form one piece.
  const FrameCase cases[] = {
      {"integer", Value({0x05}), Printed({{C::DarkCyan, "5"}})},
      {"int 64", Value({0xd3, 0x80, 0, 0, 0, 0, 0, 0, 0}), Printed({{C::DarkCyan, "-9223372036854775808"}})},
      {"nil", Value({0xc0}), Printed({{C::DarkRed, "null"}})},
      {"true", Value({0xc3}), Printed({{C::DarkYellow, "True"}})},
      {"false", Value({0xc2}), Printed({{C::DarkYellow, "False"}})},
      {"float 32", Value({0xca, 0x40, 0x20, 0x00, 0x00}), Printed({{C::DarkCyan, "2.5"}})},
      {"float 64 0.1 in 32 bits", Value({0xcb, 0x3f, 0xb9, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9a}),
       Printed({{C::DarkCyan, "0.1"}})},
      {"float 64 1/3 in 32 bits", Value({0xcb, 0x3f, 0xd5, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}),
       Printed({{C::DarkCyan, "0.33333334"}})},
      {"float 64 1e300", Value({0xcb, 0x7e, 0x37, 0xe4, 0x3c, 0x88, 0x00, 0x75, 0x9c}),
       Printed({{C::DarkCyan, "Infinity"}})},
      {"float 64 -1e300", Value({0xcb, 0xfe, 0x37, 0xe4, 0x3c, 0x88, 0x00, 0x75, 0x9c}),
       Printed({{C::DarkCyan, "-Infinity"}})},
      {"float 64 NaN", Value({0xcb, 0x7f, 0xf8, 0, 0, 0, 0, 0, 0}), Printed({{C::DarkCyan, "NaN"}})},
      {"string", Value({0xa2, 0x61, 0x62}),
       Printed({{C::DarkGray, "\""}, {C::Green, "ab"}, {C::DarkGray, "\""}})},
      {"string bytes are characters", Value({0xa2, 0xc3, 0xa9}),
       Printed({{C::DarkGray, "\""}, {C::Green, "\xc3\xa9"}, {C::DarkGray, "\""}})},
      {"empty string", Value({0xa0}), Printed({{C::DarkGray, "\"\""}})},
      {"bin 8", Value({0xc4, 0x03, 0x01, 0xab, 0xff}), Printed({{C::DarkYellow, "01ABFF"}})},
      {"empty bin 8", Value({0xc4, 0x00}), Printed({})},
      {"bin 16", Value({0xc5, 0x00, 0x02, 0xde, 0xad}), Printed({{C::DarkYellow, "DEAD"}})},
      {"bin 32", Value({0xc6, 0x00, 0x00, 0x00, 0x01, 0x00}), Printed({{C::DarkYellow, "00"}})},
  };
  for (const FrameCase& test : cases) ExpectPrints(test);
}

TEST(ValuePrinter, AScalarThatCannotBeReadEndsTheRun) {
  // The value's code is at offset 4. An error at 4 means the cursor stayed on the code because the
  // number or length after it could not be read or held. Once a string's length has been read, the
  // cursor stands behind it: 5 after the single byte 0xa5, and 9 after 0xdb with its four length
  // bytes.
  const FrameCase cases[] = {
      {"uint 64 2^63", Value({0xcf, 0x80, 0, 0, 0, 0, 0, 0, 0}),
       Joined({kHeader, ErrorLine("Arithmetic operation resulted in an overflow", 4)})},
      {"cut float 64", Value({0xcb, 0x00}),
       Joined({kHeader, ErrorLine("Attempted to read past the end of the stream", 4)})},
      {"str 8 cut after its code", Value({0xd9}),
       Joined({kHeader, ErrorLine("Attempted to read past the end of the stream", 4)})},
      {"string shorter than its length", Value({0xa5, 0x61}),
       Joined({kHeader, ErrorLine("Attempted to read past the end of the stream", 5)})},
      {"str 32 of 2^31 bytes", Value({0xdb, 0x80, 0x00, 0x00, 0x00}),
       Joined({kHeader, ErrorLine("Arithmetic operation resulted in an overflow", 9)})},
      {"bin 16 cut in its length", Value({0xc5, 0x00}),
       Joined({kHeader, ErrorLine("Attempted to read past the end of the stream", 4)})},
  };
  for (const FrameCase& test : cases) ExpectPrints(test);
}

TEST(ValuePrinter, PrintsAnArrayOfEveryKindInNineLines) {
  // [1, "ab", {k: nil}, [], 2.5]
  const ByteVector frame =
      Value({0x95, 0x01, 0xa2, 0x61, 0x62, 0x81, 0xa1, 0x6b, 0xc0, 0x90, 0xca, 0x40, 0x20, 0x00, 0x00});
  // A comma belongs to the same piece as the closing quote or bracket before it, since both are
  // dark gray, but stands alone after the cyan number. The last element has no comma, and the
  // empty array stays on one line.
  ExpectPrints(
      {"array", frame,
       Printed({{C::DarkGray, "["},  {C::White, "\r\n "},  {C::DarkCyan, "1"},   {C::DarkGray, ","},
                {C::White, "\r\n "}, {C::DarkGray, "\""},  {C::Green, "ab"},     {C::DarkGray, "\","},
                {C::White, "\r\n "}, {C::DarkGray, "{"},   {C::White, "\r\n  "}, {C::Yellow, "k"},
                {C::DarkGray, ": "}, {C::DarkRed, "null"}, {C::White, "\r\n "},  {C::DarkGray, "},"},
                {C::White, "\r\n "}, {C::DarkGray, "[],"}, {C::White, "\r\n "},  {C::DarkCyan, "2.5"},
                {C::White, "\r\n"},  {C::DarkGray, "]"}})});
  // The same frame as plain text, which shows the layout that the coloured pieces hide.
  EXPECT_EQ(RunFrame(frame).Text(),
            "Packet update '1' at 00:00:00:\r\n"
            "[\r\n"
            " 1,\r\n"
            " \"ab\",\r\n"
            " {\r\n"
            "  k: null\r\n"
            " },\r\n"
            " [],\r\n"
            " 2.5\r\n"
            "]\r\n");
}

TEST(ValuePrinter, IndentsOneSpacePerLevel) {
  // [[1, {a: [2]}, {}], 3]; a raw payload prints the same way.
  const ByteVector value = {0x92, 0x93, 0x01, 0x81, 0xa1, 0x61, 0x91, 0x02, 0x80, 0x03};
  // An element is indented by the number of containers around it, and a closing bracket by one
  // less: the 2 lies in four containers and gets four spaces, its bracket three. A container that
  // is a map value opens on the line of its key.
  const char text[] =
      "[\r\n"
      " [\r\n"
      "  1,\r\n"
      "  {\r\n"
      "   a: [\r\n"
      "    2\r\n"
      "   ]\r\n"
      "  },\r\n"
      "  {}\r\n"
      " ],\r\n"
      " 3\r\n"
      "]\r\n";
  EXPECT_EQ(RunFrame(Value(value)).Text(), std::string("Packet update '1' at 00:00:00:\r\n") + text);
  // Here the value travels inside a bin 8, whose length is a single byte. The value has 10 bytes;
  // one of more than 255 would need a wider bin code.
  const ByteVector payload =
      Concat({{0x94, 0x01, 0x00, 0x05, 0xc4, static_cast<std::uint8_t>(value.size())}, value});
  EXPECT_EQ(RunFrame(payload).Text(), std::string("Packet update '1' at 00:00:00:\r\n") + text);
}

// Unknown and extension tokens stay unread, so a container meets them again
// for each element, and the next message starts at them.
TEST(ValuePrinter, UnknownTokensArePrintedAndLeftInPlace) {
  // In the first case 0xc1 is at offset 5 and serves as both elements, so the 0x01 behind it is
  // never reached as one. The container still closes normally, and the error comes afterwards,
  // when the next message is read from offset 5.
  const FrameCase cases[] = {
      {"an array meets 0xc1 twice", Value({0x92, 0xc1, 0x01}),
       Joined({kHeader,
               {{C::DarkGray, "["},
                {C::White, "\r\n "},
                {C::DarkGray, "<unknown>\r\n,"},
                {C::White, "\r\n "},
                {C::DarkGray, "<unknown>\r\n"},
                {C::White, "\r\n"},
                {C::DarkGray, "]"}},
               LineEnd(),
               ErrorLine("Unexpected msgpack code 193 ((never used)) encountered", 5)})},
      {"fixext at the top", Value({0xd4, 0x01, 0x02}),
       Joined({kHeader,
               {{C::DarkGray, "<unknown>\r\n"}},
               LineEnd(),
               ErrorLine("Unexpected msgpack code 212 (fixext 1) encountered", 4)})},
      {"ext 8 as a map value", Value({0x81, 0xa1, 0x6b, 0xc7, 0x00, 0x01}),
       Joined({kHeader,
               {{C::DarkGray, "{"},
                {C::White, "\r\n "},
                {C::Yellow, "k"},
                {C::DarkGray, ": <unknown>\r\n"},
                {C::White, "\r\n"},
                {C::DarkGray, "}"}},
               LineEnd(),
               ErrorLine("Unexpected msgpack code 199 (ext 8) encountered", 7)})},
  };
  for (const FrameCase& test : cases) ExpectPrints(test);
}

// The printer reports these itself and the run goes on from the cursor;
// the enclosing containers go on too.
TEST(ValuePrinter, ReportsItsOwnParseErrorsAndGoesOn) {
  // The second error in each case shows where the cursor was left. With the nil key inside an
  // array, the map gives up at offset 6 without a closing brace, the outer array takes that same
  // nil as its second element and closes, and the next message then starts at the 0x01 at offset
  // 7. An array header that is cut gives a different second error from a map header, as a message
  // is itself an array.
  const FrameCase cases[] = {
      {"nil key", Value({0x81, 0xc0, 0x01}),
       Joined({kHeader,
               {{C::DarkGray, "{"}, {C::White, "\r\n"}},
               ErrorLine("Unexpected Nil while reading key", 5),
               LineEnd(),
               ErrorLine("Unexpected msgpack code 192 (nil) encountered", 5)})},
      {"nil second key", Value({0x82, 0xa1, 0x61, 0x01, 0xc0, 0x02}),
       Joined({kHeader,
               {{C::DarkGray, "{"},
                {C::White, "\r\n "},
                {C::Yellow, "a"},
                {C::DarkGray, ": "},
                {C::DarkCyan, "1"},
                {C::DarkGray, ","},
                {C::White, "\r\n"}},
               ErrorLine("Unexpected Nil while reading key", 8),
               LineEnd(),
               ErrorLine("Unexpected msgpack code 192 (nil) encountered", 8)})},
      {"nil key inside an array, whose next element is that nil", Value({0x92, 0x81, 0xc0, 0x01}),
       Joined({kHeader,
               {{C::DarkGray, "["}, {C::White, "\r\n "}, {C::DarkGray, "{"}, {C::White, "\r\n"}},
               ErrorLine("Unexpected Nil while reading key", 6),
               {{C::DarkGray, ","},
                {C::White, "\r\n "},
                {C::DarkRed, "null"},
                {C::White, "\r\n"},
                {C::DarkGray, "]"}},
               LineEnd(),
               ErrorLine("Unexpected msgpack code 1 (positive fixint) encountered", 7)})},
      {"array 16 cut", Value({0xdc, 0x00}),
       Joined({kHeader, ErrorLine("Unexpected Array while reading array", 4), LineEnd(),
               ErrorLine("Unexpected Array", 4)})},
      {"map 16 cut", Value({0xde, 0x00}),
       Joined({kHeader, ErrorLine("Unexpected Map while reading map", 4), LineEnd(),
               ErrorLine("Unexpected msgpack code 222 (map 16) encountered", 4)})},
      {"array 32 cut inside an array", Value({0x91, 0xdd, 0x00, 0x00}),
       Joined({kHeader,
               {{C::DarkGray, "["}, {C::White, "\r\n "}},
               ErrorLine("Unexpected Array while reading array", 5),
               {{C::White, "\r\n"}, {C::DarkGray, "]"}},
               LineEnd(),
               ErrorLine("Unexpected Array", 5)})},
  };
  for (const FrameCase& test : cases) ExpectPrints(test);
}

// A raised failure leaves every level at once: no comma, bracket or line end.
TEST(ValuePrinter, AFailureInsideAContainerEndsTheRun) {
  // Element counts are not compared with the frame's size beforehand: the array 16 announcing
  // 65,535 elements prints the two it has and fails at offset 9, the end of the frame. A count of
  // 2^31 fails before the bracket is written, with the cursor still on the container's code. An
  // integer key raises a failure, unlike the nil key, which is reported and survived.
  const FrameCase cases[] = {
      {"integer key", Value({0x81, 0x01, 0x01}),
       Joined({kHeader,
               {{C::DarkGray, "{"}, {C::White, "\r\n"}},
               ErrorLine("Unexpected msgpack code 1 (positive fixint) encountered", 5)})},
      {"array shorter than announced", Value({0x93, 0x01}),
       Joined({kHeader,
               {{C::DarkGray, "["},
                {C::White, "\r\n "},
                {C::DarkCyan, "1"},
                {C::DarkGray, ","},
                {C::White, "\r\n "}},
               ErrorLine("Attempted to read past the end of the stream", 6)})},
      // A missing key fails before its indentation is written.
      {"map shorter than announced", Value({0x82, 0xa1, 0x6b, 0x01}),
       Joined({kHeader,
               {{C::DarkGray, "{"},
                {C::White, "\r\n "},
                {C::Yellow, "k"},
                {C::DarkGray, ": "},
                {C::DarkCyan, "1"},
                {C::DarkGray, ","},
                {C::White, "\r\n"}},
               ErrorLine("Attempted to read past the end of the stream", 8)})},
      {"map value missing", Value({0x81, 0xa1, 0x6b}),
       Joined({kHeader,
               {{C::DarkGray, "{"}, {C::White, "\r\n "}, {C::Yellow, "k"}, {C::DarkGray, ": "}},
               ErrorLine("Attempted to read past the end of the stream", 7)})},
      {"array 16 counts more than the frame holds", Value({0xdc, 0xff, 0xff, 0x01, 0x02}),
       Joined({kHeader,
               {{C::DarkGray, "["},
                {C::White, "\r\n "},
                {C::DarkCyan, "1"},
                {C::DarkGray, ","},
                {C::White, "\r\n "},
                {C::DarkCyan, "2"},
                {C::DarkGray, ","},
                {C::White, "\r\n "}},
               ErrorLine("Attempted to read past the end of the stream", 9)})},
      {"a string cut inside nested arrays", Value({0x91, 0x91, 0xa5, 0x61}),
       Joined({kHeader,
               {{C::DarkGray, "["}, {C::White, "\r\n "}, {C::DarkGray, "["}, {C::White, "\r\n  "}},
               ErrorLine("Attempted to read past the end of the stream", 7)})},
      {"array 32 of 2^31", Value({0xdd, 0x80, 0x00, 0x00, 0x00}),
       Joined({kHeader, ErrorLine("Arithmetic operation resulted in an overflow", 4)})},
      {"map 32 of 2^31 as an element", Value({0x91, 0xdf, 0x80, 0x00, 0x00, 0x00}),
       Joined({kHeader,
               {{C::DarkGray, "["}, {C::White, "\r\n "}},
               ErrorLine("Arithmetic operation resulted in an overflow", 5)})},
  };
  for (const FrameCase& test : cases) ExpectPrints(test);
}

// Expected output as runs of one colour: a literal text, or `spaces` spaces
// when the text is empty.
struct Run {
  ConsoleColor color;
  // Views text kept elsewhere: a literal or a piece held by the NestedOutput. It stays valid only
  // while that object lives and its pieces are neither changed nor moved.
  std::string_view text;
  // Ignored when text is not empty. Zero is allowed and stands for no output at all.
  std::int64_t spaces;
};

// The output of a value nested one container per level, as a stream of runs:
// `shape` holds '[' for an array of one element or '{' for a map of one
// entry with key "k", outermost first. `innermost` is printed at the bottom;
// then every level closes and `tail` follows, or, when `closes` is false,
// `tail` follows the bottom at once.
class NestedOutput {
 public:
  // Nothing is generated yet, so the object can still be moved into place; views into its pieces
  // exist only after the first call of Next.
  NestedOutput(Pieces header, std::string shape, Pieces innermost, bool closes, Pieces tail)
      : header_(std::move(header)),
        shape_(std::move(shape)),
        innermost_(std::move(innermost)),
        closes_(closes),
        tail_(std::move(tail)) {}

  // The next run; false after the last.
  bool Next(Run& run) {
    // A loop, not a single test, because a step may yield no runs: an empty innermost leaves runs_
    // empty, and the step after it has to be taken before anything can be read.
    while (next_ == runs_.size()) {
      if (!Refill()) return false;
    }
    run = runs_[next_++];
    return true;
  }

 private:
  void AddPieces(const Pieces& pieces) {
    // Each piece must have a colour, as it is dereferenced unchecked.
    for (const Piece& piece : pieces) runs_.push_back({*piece.color, piece.text, 0});
  }

  // The runs of the next step: header, one level's opening, the bottom, one
  // level's closing, the tail.
  bool Refill() {
    // Only one step's runs are held at a time, which keeps memory small however long the output
    // is.
    runs_.clear();
    next_ = 0;
    const auto levels = static_cast<std::int64_t>(shape_.size());
    // With two levels and closes_ set, step 0 is the header, 1 and 2 open, 3 is the bottom, 4 and
    // 5 close, and 6 is the tail. Without closes_, the tail is step 4.
    if (step_ == 0) {
      AddPieces(header_);
    } else if (step_ <= levels) {
      const std::int64_t level = step_ - 1;
      const bool map = shape_[static_cast<std::size_t>(level)] == '{';
      runs_.push_back({C::DarkGray, map ? "{" : "[", 0});
      runs_.push_back({C::White, "\r\n", 0});
      // The indentation of the level's single element, one more than the depth of its bracket.
      runs_.push_back({C::White, "", level + 1});
      if (map) {
        runs_.push_back({C::Yellow, "k", 0});
        runs_.push_back({C::DarkGray, ": ", 0});
      }
    } else if (step_ == levels + 1) {
      AddPieces(innermost_);
    } else if (closes_ && step_ <= 2 * levels + 1) {
      // Counts back from the innermost level: with two levels, step 4 gives level 1 and step 5
      // gives level 0.
      const std::int64_t level = 2 * levels + 1 - step_;
      runs_.push_back({C::White, "\r\n", 0});
      // The outermost level gives a run of zero spaces here, which the console's NextRun passes
      // over.
      runs_.push_back({C::White, "", level});
      runs_.push_back({C::DarkGray, shape_[static_cast<std::size_t>(level)] == '{' ? "}" : "]", 0});
    } else if (!tailDone_) {
      AddPieces(tail_);
      // The tail's step number depends on closes_, so a flag marks the end instead of a comparison
      // with step_.
      tailDone_ = true;
    } else {
      return false;
    }
    ++step_;
    return true;
  }

  Pieces header_;
  std::string shape_;
  Pieces innermost_;
  bool closes_;
  Pieces tail_;
  bool tailDone_ = false;
  std::int64_t step_ = 0;
  std::vector<Run> runs_;
  std::size_t next_ = 0;
};

// Compares output with the expected runs as it arrives, so that gigabytes of
// it need no storage; it keeps only its place and the first mismatch.
class CheckingConsole final : public Console {
 public:
  // Keeps a reference and advances the object behind it, so `expected` must outlive the console
  // and serve no other reader.
  explicit CheckingConsole(NestedOutput& expected) : expected_(expected) {}

  // The colour is only compared when text arrives, so setting it repeatedly, or setting one that
  // is never used, makes no difference.
  void SetForegroundColor(ConsoleColor color) override { color_ = color; }
  void WriteLine() override { Write("\r\n"); }
  void Write(std::string_view text) override {
    // The program may split its writes differently from the runs. Each pass handles the part that
    // lies in both, so one write can cover several runs and one run can take several writes. After
    // the first mismatch everything is ignored, which preserves that message.
    while (!text.empty() && failure_.empty()) {
      if (left_ == 0 && !NextRun()) return Fail(text, false);
      const std::size_t size = std::min<std::size_t>(text.size(), static_cast<std::size_t>(left_));
      const std::string_view got = text.substr(0, size);
      // Before any colour has been set, color_ is empty and differs from every run's colour, so
      // such text fails too.
      if (color_ != run_.color || !Matches(got)) return Fail(got, true);
      checked_ += static_cast<std::int64_t>(size);
      left_ -= static_cast<std::int64_t>(size);
      text.remove_prefix(size);
    }
  }

  // Empty while everything written so far was expected.
  const std::string& Failure() const { return failure_; }
  std::int64_t Checked() const { return checked_; }
  // Whether all the expected output has arrived.
  bool Complete() { return failure_.empty() && left_ == 0 && !NextRun(); }

 private:
  bool NextRun() {
    // Skips empty runs; otherwise left_ would be zero with a run loaded, and Write would take a
    // part of size zero and never advance.
    do {
      if (!expected_.Next(run_)) return false;
      left_ = run_.text.empty() ? run_.spaces : static_cast<std::int64_t>(run_.text.size());
    } while (left_ == 0);
    return true;
  }

  // Whether `got` continues the current run.
  bool Matches(std::string_view got) const {
    if (!run_.text.empty()) {
      // The part already matched is the run's size less left_: for "\r\n" with one character left,
      // the comparison starts at index 1.
      return got == run_.text.substr(run_.text.size() - static_cast<std::size_t>(left_), got.size());
    }
    // A run may be some 98,000 spaces long, so it is compared block by block with this constant
    // instead of building a string of that length. The loop leaves at most one block for the final
    // comparison.
    static constexpr std::string_view kSpaces =
        "                                                                ";
    for (; got.size() > kSpaces.size(); got.remove_prefix(kSpaces.size())) {
      if (got.substr(0, kSpaces.size()) != kSpaces) return false;
    }
    return got == kSpaces.substr(0, got.size());
  }

  // Setting failure_ is also what stops further checking. When nothing more was expected, run_
  // still holds the previous run and must not be reported.
  void Fail(std::string_view got, bool expectedMore) {
    std::ostringstream failure;
    failure << "after " << checked_ << " characters, expected ";
    if (!expectedMore) {
      failure << "nothing more";
    } else if (run_.text.empty()) {
      // Spaces are reported by what is left of the run, but a text in full, even if its beginning
      // has already matched.
      failure << left_ << " spaces in colour " << static_cast<int>(run_.color);
    } else {
      failure << Piece{run_.color, std::string(run_.text)};
    }
    // Cut to 40 characters, since a single write can be very long.
    failure << ", got " << Piece{color_, std::string(got.substr(0, 40))};
    failure_ = failure.str();
  }

  NestedOutput& expected_;
  std::optional<ConsoleColor> color_;
  Run run_{};
  // Characters of run_ still to come; zero means that the next run has to be fetched.
  std::int64_t left_ = 0;
  std::int64_t checked_ = 0;
  std::string failure_;
};

// One Linux argument holds at most 131,071 characters, which carry 32,767
// Base64 groups: a frame of 98,301 bytes.
constexpr std::size_t kLongestArgument = 131071;
// The division comes first so that only whole groups count. Multiplying first would give 98,303
// bytes, which need 32,768 groups with padding, or 131,072 characters, one more than fits.
constexpr std::size_t kLargestFrame = kLongestArgument / 4 * 3;

// The character count comes from a formula in each test, independent of NestedOutput, so a mistake
// in the generator's own lengths shows up as well. Output that stops early leaves no mismatch,
// which is why Complete is asked separately.
void ExpectNestedOutput(const ByteVector& frame, NestedOutput expected, std::int64_t characters) {
  const std::string argument = EncodeBase64(frame);
  ASSERT_LE(argument.size(), kLongestArgument);
  CheckingConsole console(expected);
  const std::string_view args[] = {argument};
  ConsoleProgram::Main(args, console);
  EXPECT_EQ(console.Failure(), "");
  EXPECT_TRUE(console.Complete()) << "output stopped after " << console.Checked() << " characters";
  EXPECT_EQ(console.Checked(), characters);
}

// Level k opens with "[", a line end and k+1 spaces, and closes with a line
// end, k spaces and "]": N levels print N*N + 6*N characters besides the rest.
TEST(ValuePrinter, PrintsTheDeepestArrayOneArgumentCarries) {
  // Four bytes go to the start of the update and one to the innermost 1, which leaves 98,296
  // levels of one byte each.
  const std::size_t levels = kLargestFrame - 5;
  const ByteVector frame = Concat({{0x94, 0x01, 0x00, 0x11}, ByteVector(levels, 0x91), {0x01}});
  ASSERT_EQ(frame.size(), kLargestFrame);
  // The square is about 9.66 billion, more than 32 bits hold.
  const auto n = static_cast<std::int64_t>(levels);
  const std::int64_t header = 32;  // "Packet update '1' at 00:00:00:\r\n"
  ExpectNestedOutput(frame,
                     NestedOutput(kHeader, std::string(levels, '['), {{C::DarkCyan, "1"}}, true, LineEnd()),
                     header + n * n + 6 * n + 1 + 2);
}

// Maps add "k: " on each of their element lines.
TEST(ValuePrinter, PrintsDeeplyAlternatingMapsAndArrays) {
  // A pair takes four bytes: a map of one entry, the two bytes of its key "k", and an array of one
  // element. That makes 24,574 pairs.
  const std::size_t pairs = (kLargestFrame - 5) / 4;
  ByteVector frame = {0x94, 0x01, 0x00, 0x11};
  std::string shape;
  for (std::size_t i = 0; i < pairs; ++i) {
    frame.insert(frame.end(), {0x81, 0xa1, 0x6b, 0x91});
    shape += "{[";
  }
  frame.push_back(0xc3);
  // Each pair is two levels, so n is twice the number of pairs, while "k: " is added once per
  // pair.
  const auto n = static_cast<std::int64_t>(shape.size());
  ExpectNestedOutput(frame, NestedOutput(kHeader, shape, {{C::DarkYellow, "True"}}, true, LineEnd()),
                     32 + n * n + 6 * n + 3 * static_cast<std::int64_t>(pairs) + 4 + 2);
}

// The frame ends where the innermost element should be: the failure leaves
// all levels at once, and no bracket closes.
TEST(ValuePrinter, AFailureAtTheBottomOfADeepValueEndsTheRun) {
  // One level more than the deepest complete array, as no byte is kept for an innermost element.
  const std::size_t levels = kLargestFrame - 4;
  const ByteVector frame = Concat({{0x94, 0x01, 0x00, 0x11}, ByteVector(levels, 0x91)});
  // The cursor has passed every array code when the read fails, so the offset is the size of the
  // frame.
  const Pieces error =
      ErrorLine("Attempted to read past the end of the stream", static_cast<int>(frame.size()));
  // Only the openings are printed: level k gives 3 characters and k+1 spaces, so two levels give 4
  // + 5 = 9, which is 2*3/2 + 3*2.
  const auto n = static_cast<std::int64_t>(levels);
  ExpectNestedOutput(frame, NestedOutput(kHeader, std::string(levels, '['), {}, false, error),
                     32 + n * (n + 1) / 2 + 3 * n + static_cast<std::int64_t>(error[0].text.size()));
}

}  // namespace
}  // namespace wirepeek::testing

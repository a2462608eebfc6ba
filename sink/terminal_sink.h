#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "sink/buffered_sink.h"
#include "sink/console_color.h"
#include "sink/in_place_text.h"
#include "sink/output_buffer.h"
#include "sink/short_text.h"
#include "sink/text_window.h"

namespace wirepeek {

// Text for a terminal: colours as ANSI SGR sequences, sent lazily just
// before the next visible text, so that changes with nothing between them
// collapse into the last; and packet bytes that a terminal would act on
// shown as harmless characters.
class TerminalSink final : public BufferedSink<TerminalSink> {
 public:
  using BufferedSink::BufferedSink;

  void SetForegroundColor(ConsoleColor color) { color_ = static_cast<std::uint8_t>(color); }
  // Back to the terminal's own colour before the next visible text.
  void ResetColor() {
    if (sent_ != kNoColor) color_ = kReset;
  }
  void BeforeText() {
    if (color_ != sent_) SendColor();
  }

  // Runs of printable ASCII are copied whole; C0 controls other than TAB
  // and LF, and DEL, become control pictures, C1 controls U+FFFD.
  void WriteData(std::string_view text);

  // Whether WriteData and WriteUtf8Data write these bytes as they are, so
  // that a piece written in place may hold them.
  static bool WritesAsIs(ShortText data) { return data.IsPrintable(); }
  static bool WritesAsIs(const TextWindow& data) { return data.IsPrintable(); }

  // Packet bytes read as UTF-8, under the same rules for controls; an
  // ill-formed sequence shows as U+FFFD.
  void WriteUtf8Data(std::string_view text);

  // A piece of at most `maxLength` bytes of the program's own text, written
  // by `write` at one cursor with its colour sequences when the buffer has
  // room for it and the most sequences it can hold, through this sink when
  // not.
  template <typename Write>
  [[gnu::always_inline]] void Bounded(std::size_t maxLength, Write write) {
    if (buffer_.HasRoom(maxLength + kSequenceRoom)) {
      char* const start = buffer_.End();
      InPlaceText<Colours> text(start, LineEnd(), LineEndLength(), Colours{color_, sent_});
      write(text);
      // A piece over its budget is caught here, not only near the buffer's end.
      assert(text.Cursor() - start <= static_cast<std::ptrdiff_t>(maxLength + kSequenceRoom));
      buffer_.Commit(text.Cursor());
      color_ = text.GetColours().color;
      sent_ = text.GetColours().sent;
      return;
    }
    write(*this);
  }

  // Leaves the colour set last in force.
  void Finish() { BeforeText(); }

  // Around a stop of the program: the reset ESC[0m, when a colour of ours is
  // in force, so that the terminal is left as it was found; then, once
  // continued, that colour again.
  void SendReset();
  void SendColorAgain();

 private:
  static constexpr std::uint8_t kNoColor = 0xff;
  static constexpr std::uint8_t kReset = 16;

  // Every colour's sequence is five bytes, the reset's four; they are
  // stored eight at a time.
  static const std::array<std::array<char, 8>, 17> kColorSequences;
  // Room for the colour sequences of a bounded piece: far more than any
  // of the program's pieces changes colour.
  static constexpr std::size_t kSequenceRoom = std::size_t{16} * 8;

  // The lazy colour of a piece written in place.
  struct Colours {
    std::uint8_t color;
    std::uint8_t sent;

    void Set(ConsoleColor to) { color = static_cast<std::uint8_t>(to); }
    void BeforeText(char*& cursor) {
      if (color == sent) return;
      std::memcpy(cursor, kColorSequences[color].data(), 8);
      cursor += color == kReset ? 4 : 5;
      sent = color;
    }
  };

  void SendColor() {
    const std::array<char, 8>& sequence = kColorSequences[color_];
    const std::size_t length = color_ == kReset ? 4 : 5;
    if (buffer_.HasRoom(sequence.size())) {
      char* room = buffer_.End();
      std::memcpy(room, sequence.data(), sequence.size());
      buffer_.Commit(room + length);
    } else {
      buffer_.Append(std::string_view(sequence.data(), length));
    }
    sent_ = color_;
  }

  std::uint8_t color_ = kNoColor;
  std::uint8_t sent_ = kNoColor;
};

}  // namespace wirepeek

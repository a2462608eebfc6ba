#pragma once

#include <string_view>

#include "sink/buffered_sink.h"
#include "sink/console_color.h"
#include "sink/in_place_text.h"
#include "sink/output_buffer.h"
#include "sink/short_text.h"
#include "sink/text_window.h"

namespace wirepeek {

// Text for a terminal with colour turned off: no colour at all, but packet
// bytes that a terminal would act on are shown as harmless characters, as
// with colour on. Turning colour off must not turn the protection off.
class MonochromeTerminalSink final : public BufferedSink<MonochromeTerminalSink> {
 public:
  using BufferedSink::BufferedSink;

  void SetForegroundColor(ConsoleColor /*color*/) {}
  void ResetColor() {}
  void BeforeText() {}

  void WriteData(std::string_view text);
  // Whether WriteData and WriteUtf8Data write these bytes as they are, so
  // that a piece written in place may hold them.
  static bool WritesAsIs(ShortText data) { return data.IsPrintable(); }
  static bool WritesAsIs(const TextWindow& data) { return data.IsPrintable(); }
  void WriteUtf8Data(std::string_view text);

  // A piece of at most `maxLength` bytes, written by `write` in place at one
  // cursor when the buffer has room, through this sink when not.
  template <typename Write>
  [[gnu::always_inline]] void Bounded(std::size_t maxLength, Write write) {
    if (buffer_.HasRoom(maxLength)) {
      InPlaceText<> text(buffer_.End(), LineEnd(), LineEndLength());
      write(text);
      buffer_.Commit(text.Cursor());
      return;
    }
    write(*this);
  }

  // No colour is left in force.
  void Finish() {}
};

}  // namespace wirepeek

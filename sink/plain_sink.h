#pragma once

#include <cassert>
#include <cstddef>
#include <string_view>

#include "sink/buffered_sink.h"
#include "sink/console_color.h"
#include "sink/in_place_text.h"
#include "sink/output_buffer.h"
#include "sink/short_text.h"
#include "sink/text_window.h"

namespace wirepeek {

// Text for a file or a pipe: no colour at all, and every character as its
// UTF-8, so that packet bytes from 0x80 take two bytes.
class PlainSink final : public BufferedSink<PlainSink> {
 public:
  using BufferedSink::BufferedSink;

  void SetForegroundColor(ConsoleColor /*color*/) {}
  void ResetColor() {}
  void BeforeText() {}

  // Packet bytes. A piece that is all ASCII, the usual case, is copied in
  // place and checked after; only another one is written again the long way.
  void WriteData(std::string_view text) {
    char* room = buffer_.End();
    if (buffer_.HasRoom(text.size()) && CopyIfAscii(text, room)) {
      buffer_.Commit(room + text.size());
      return;
    }
    WriteEncoded(text);
  }

  // Whether WriteData and WriteUtf8Data write these bytes as they are, so
  // that a piece written in place may hold them.
  static bool WritesAsIs(ShortText data) { return data.IsAscii(); }
  static bool WritesAsIs(const TextWindow& data) { return data.IsAscii(); }

  // Packet bytes read as UTF-8: well-formed sequences as they are, each
  // ill-formed one as U+FFFD.
  void WriteUtf8Data(std::string_view text);

  // A piece of at most `maxLength` bytes, written by `write` into whatever
  // sink it is handed: in place at one cursor when the buffer has room,
  // through this sink when not. Colour costs nothing here either way.
  template <typename Write>
  [[gnu::always_inline]] void Bounded(std::size_t maxLength, Write write) {
    if (buffer_.HasRoom(maxLength)) {
      char* const start = buffer_.End();
      InPlaceText<> text(start, LineEnd(), LineEndLength());
      write(text);
      // A piece over its budget is caught here, not only near the buffer's end.
      assert(text.Cursor() - start <= static_cast<std::ptrdiff_t>(maxLength));
      buffer_.Commit(text.Cursor());
      return;
    }
    write(*this);
  }

  // Nothing is held back off a terminal.
  void Finish() {}

 private:
  static bool CopyIfAscii(std::string_view text, char* out);
  [[gnu::noinline]] void WriteEncoded(std::string_view text);
};

}  // namespace wirepeek

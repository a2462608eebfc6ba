#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <string_view>

#include "base/bytes.h"
#include "sink/json_cursor.h"
#include "sink/json_text.h"
#include "sink/output_buffer.h"
#include "text/text_forms.h"

namespace wirepeek {

// JSON text on a device: the renderer's own punctuation and names as they
// are, numbers in the program's text forms, and packet bytes as escaped
// UTF-8 strings. Lines end in LF alone.
class JsonSink {
 public:
  // The longest piece that Bounded takes.
  static constexpr std::size_t kMaxPiece = 256;

  explicit JsonSink(OutputBuffer& buffer) : buffer_(buffer) {}

  // JSON text that the caller has made valid: punctuation, names, and
  // strings known to need no escape.
  [[gnu::always_inline]] void Write(std::string_view json) { buffer_.Append(json); }
  void Write(char json) { buffer_.Append(json); }
  void WriteLine() { buffer_.Append('\n'); }
  // A piece of at most `maxLength` bytes of JSON without strings of packet
  // bytes, written by `write` at one cursor: in the buffer when it has
  // room, else on the side and then copied, so that the buffer can split it.
  // REQUIRES: `maxLength` <= kMaxPiece.
  template <typename Write>
  [[gnu::always_inline]] void Bounded(std::size_t maxLength, Write write) {
    assert(maxLength <= kMaxPiece);
    if (buffer_.HasRoom(maxLength)) [[likely]] {
      char* const start = buffer_.End();
      JsonCursor cursor(start);
      write(cursor);
      // A piece over its budget is caught here, not only near the buffer's end.
      assert(cursor.Cursor() - start <= static_cast<std::ptrdiff_t>(maxLength));
      buffer_.Commit(cursor.Cursor());
      return;
    }
    WriteAside(maxLength, write);
  }

  // Hands what is buffered to the device now, as before a wait for input.
  void Flush() { buffer_.Flush(); }

  // Out of line: binaries are rare, and their loop would crowd the
  // renderers' usual road.
  [[gnu::noinline]] void WriteBase64(Bytes bytes) {
    // Whole groups of three, so that padding comes only at the very end:
    // runs of them straight into the buffer while it has room, where the
    // block kernel gets long stretches, and short chunks near its end.
    constexpr std::size_t kChunk = TextForms::kMaxLength / 4 * 3;
    constexpr std::size_t kRun = std::size_t{3} * 1024;
    while (!bytes.empty()) {
      const Bytes run = bytes.first(std::min(kRun, bytes.size()));
      if (buffer_.HasRoom((run.size() + 2) / 3 * 4)) {
        buffer_.Commit(TextForms::FormatBase64(buffer_.End(), run));
        bytes = bytes.subspan(run.size());
        continue;
      }
      const Bytes chunk = bytes.first(std::min(kChunk, bytes.size()));
      PutFormatted(TextForms::FormatBase64, chunk);
      bytes = bytes.subspan(chunk.size());
    }
  }
  // A quoted string of any bytes; true when an ill-formed UTF-8 sequence
  // had to be replaced.
  bool WriteString(std::string_view bytes) { return JsonText::AppendString(bytes, buffer_); }

 private:
  // In place when the buffer has room for the longest form, else through a
  // copy that the buffer can split at its end.
  template <typename FormatFunction, typename Value>
  void PutFormatted(FormatFunction format, Value value) {
    if (buffer_.HasRoom(TextForms::kMaxLength)) {
      buffer_.Commit(format(buffer_.End(), value));
      return;
    }
    char text[TextForms::kMaxLength];
    const char* end = format(text, value);
    buffer_.Append(std::string_view(text, static_cast<std::size_t>(end - text)));
  }

  // Out of line, so that the usual road keeps a small frame.
  template <typename Write>
  [[gnu::noinline]] void WriteAside([[maybe_unused]] std::size_t maxLength, Write& write) {
    char piece[kMaxPiece];
    JsonCursor cursor(piece);
    write(cursor);
    assert(cursor.Cursor() - piece <= static_cast<std::ptrdiff_t>(maxLength));
    buffer_.Append(std::string_view(piece, static_cast<std::size_t>(cursor.Cursor() - piece)));
  }

  OutputBuffer& buffer_;
};

}  // namespace wirepeek

#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "base/bytes.h"
#include "console/in_place_text.h"
#include "console/json_text.h"
#include "console/output_buffer.h"
#include "console/text_forms.h"

namespace wirepeek {

// JSON text on a device: the renderer's own punctuation and names as they
// are, numbers in the program's text forms, and packet bytes as escaped
// UTF-8 strings. Lines end in LF alone.
class JsonSink {
 public:
  explicit JsonSink(OutputBuffer& buffer) : buffer_(buffer) {}

  // JSON text that the caller has made valid: punctuation, names, and
  // strings known to need no escape.
  [[gnu::always_inline]] void Write(std::string_view json) { buffer_.Append(json); }
  void Write(char json) { buffer_.Append(json); }
  void WriteLine() { buffer_.Append('\n'); }
  // A piece of at most `maxLength` bytes of JSON without strings or floats,
  // written by `write` at one cursor when the buffer has room, through this
  // sink when not.
  template <typename Write>
  [[gnu::always_inline]] void Bounded(std::size_t maxLength, Write write) {
    if (buffer_.HasRoom(maxLength)) {
      InPlaceText<> text(buffer_.End(), "\n", 1);
      write(text);
      buffer_.Commit(text.Cursor());
      return;
    }
    write(*this);
  }

  // Hands what is buffered to the device now, as before a wait for input.
  void Flush() { buffer_.Flush(); }

  void WriteInt64(std::int64_t value) { PutFormatted(TextForms::FormatInt64, value); }
  // The shortest digits of the text forms, which are JSON numbers but for
  // NaN and the infinities: those are written as strings of the same text.
  // Negative zero is -0.0, since many readers take -0 for the integer 0.
  void WriteDouble(double value) { WriteFloat(TextForms::FormatDouble, value); }
  void WriteSingle(float value) { WriteFloat(TextForms::FormatSingle, value); }
  // The inside of a string: digits and punctuation only.
  void WriteDuration(std::int64_t ticks) { PutFormatted(TextForms::FormatDuration, ticks); }
  void WriteIsoUtcDateTime(TextForms::UtcInstant instant) {
    PutFormatted(TextForms::FormatIsoUtcDateTime, instant);
  }
  void WriteBase64(Bytes bytes) {
    // Whole groups of three, so that padding comes only at the very end.
    constexpr std::size_t kChunk = TextForms::kMaxLength / 4 * 3;
    while (!bytes.empty()) {
      const Bytes chunk = bytes.first(std::min(kChunk, bytes.size()));
      PutFormatted(TextForms::FormatBase64, chunk);
      bytes = bytes.subspan(chunk.size());
    }
  }
  // A quoted string of any bytes; true when an ill-formed UTF-8 sequence
  // had to be replaced.
  bool WriteString(std::string_view bytes) { return JsonText::AppendString(bytes, buffer_); }

 private:
  template <typename FormatFunction, typename Float>
  void WriteFloat(FormatFunction format, Float value) {
    if (value == 0 && std::signbit(value)) return Write("-0.0");
    if (std::isfinite(value)) return PutFormatted(format, value);
    buffer_.Append('"');
    PutFormatted(format, value);
    buffer_.Append('"');
  }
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

  OutputBuffer& buffer_;
};

}  // namespace wirepeek

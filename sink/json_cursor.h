#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "sink/text_window.h"
#include "text/integer_text.h"
#include "text/text_forms.h"

namespace wirepeek {

// A piece of JSON without strings of packet bytes, written at a cursor with
// no bounds checks: the sink that hands one out has made room for the
// longest such piece first, so that a whole object head or value costs one
// check and one commit, and the cursor stays in a register.
class JsonCursor {
 public:
  explicit JsonCursor(char* cursor) : cursor_(cursor) {}

  // JSON text that the caller has made valid: punctuation, names, and
  // strings known to need no escape.
  [[gnu::always_inline]] void Write(std::string_view json) {
    std::memcpy(cursor_, json.data(), json.size());
    cursor_ += json.size();
  }
  void Write(char json) { *cursor_++ = json; }
  // The first `length` bytes of `block`, copied whole in fixed-size moves
  // rather than by a call: the room covers all of it.
  template <std::size_t kSize>
  [[gnu::always_inline]] void WritePrefix(const std::array<char, kSize>& block, std::size_t length) {
    std::memcpy(cursor_, block.data(), kSize);
    cursor_ += length;
  }
  // Packet text that the caller has checked needs no escape.
  [[gnu::always_inline]] void WriteWindow(const TextWindow& text) { cursor_ = text.CopyTo(cursor_); }
  void WriteInt64(std::int64_t value) { cursor_ = IntegerText::Write(cursor_, value); }
  // The shortest digits of the text forms, which are JSON numbers but for
  // NaN and the infinities: those are written as strings of the same text.
  // Negative zero is -0.0, since many readers take -0 for the integer 0.
  void WriteDouble(double value) { WriteFloat(TextForms::FormatDouble, value); }
  void WriteSingle(float value) { WriteFloat(TextForms::FormatSingle, value); }
  // The same, but an integral value gets a fraction (1.0, not 1), so that
  // it reads back as a float.
  void WriteDoubleToken(double value) {
    WriteFloatToken(TextForms::FormatDoubleToken, TextForms::FormatDouble, value);
  }
  void WriteSingleToken(float value) {
    WriteFloatToken(TextForms::FormatSingleToken, TextForms::FormatSingle, value);
  }
  // The inside of a string: digits and punctuation only.
  void WriteDuration(std::int64_t ticks) { cursor_ = TextForms::FormatDuration(cursor_, ticks); }
  void WriteIsoUtcDateTime(TextForms::UtcInstant instant) {
    cursor_ = TextForms::FormatIsoUtcDateTime(cursor_, instant);
  }

  char* Cursor() const { return cursor_; }

 private:
  template <typename FormatFunction, typename Float>
  void WriteFloat(FormatFunction format, Float value) {
    if (value == 0 && std::signbit(value)) return Write("-0.0");
    if (std::isfinite(value)) {
      cursor_ = format(cursor_, value);
      return;
    }
    *cursor_++ = '"';
    cursor_ = format(cursor_, value);
    *cursor_++ = '"';
  }

  // A finite value as a number that reads back as a float; the others as
  // WriteFloat quotes them.
  template <typename TokenFunction, typename FormatFunction, typename Float>
  void WriteFloatToken(TokenFunction token, FormatFunction format, Float value) {
    if (std::isfinite(value)) {
      cursor_ = token(cursor_, value);
      return;
    }
    WriteFloat(format, value);
  }

  char* cursor_;
};

}  // namespace wirepeek

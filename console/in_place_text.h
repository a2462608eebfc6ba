#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "console/console_color.h"
#include "console/text_forms.h"

namespace wirepeek {

// A piece of colourless text written at a cursor, with no bounds checks: the
// sink that hands one out has made room for the longest such piece first, so
// that a whole header or value costs one check and one commit, and the
// cursor stays in a register.
class InPlaceText {
 public:
  InPlaceText(char* cursor, const char* lineEnd, std::size_t lineEndLength)
      : cursor_(cursor), lineEnd_(lineEnd), lineEndLength_(lineEndLength) {}

  void SetForegroundColor(ConsoleColor /*color*/) {}
  [[gnu::always_inline]] void Write(std::string_view text) {
    std::memcpy(cursor_, text.data(), text.size());
    cursor_ += text.size();
  }
  void Write(char character) { *cursor_++ = character; }
  void WriteLine() {
    std::memcpy(cursor_, lineEnd_, 2);
    cursor_ += lineEndLength_;
  }
  void WriteInt64(std::int64_t value) { cursor_ = TextForms::FormatInt64(cursor_, value); }
  void WriteBoolean(bool value) { Write(TextForms::BooleanText(value)); }
  void WriteDouble(double value) { cursor_ = TextForms::FormatDouble(cursor_, value); }
  void WriteSingle(float value) { cursor_ = TextForms::FormatSingle(cursor_, value); }
  void WriteDuration(std::int64_t ticks) { cursor_ = TextForms::FormatDuration(cursor_, ticks); }
  void WriteUtcDateTime(TextForms::UtcInstant instant) {
    cursor_ = TextForms::FormatUtcDateTime(cursor_, instant);
  }
  void WriteIsoUtcDateTime(TextForms::UtcInstant instant) {
    cursor_ = TextForms::FormatIsoUtcDateTime(cursor_, instant);
  }

  char* Cursor() const { return cursor_; }

 private:
  char* cursor_;
  const char* lineEnd_;
  std::size_t lineEndLength_;
};

}  // namespace wirepeek

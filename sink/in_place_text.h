#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "sink/console_color.h"
#include "sink/short_text.h"
#include "text/text_forms.h"

namespace wirepeek {

// Colour off: changes cost nothing and nothing goes before text.
struct NoColours {
  void Set(ConsoleColor /*color*/) {}
  void BeforeText(char*& /*cursor*/) {}
};

// A piece of the program's own text written at a cursor, with no bounds
// checks: the sink that hands one out has made room for the longest such
// piece first, so that a whole header or value costs one check and one
// commit, and the cursor stays in a register. `Colours` puts a colour's
// sequence before text where the device shows colour.
template <typename Colours = NoColours>
class InPlaceText {
 public:
  static constexpr std::int32_t kMaxSpaces = 32;

  InPlaceText(char* cursor, const char* lineEnd, std::size_t lineEndLength, Colours colours = {})
      : cursor_(cursor), lineEnd_(lineEnd), lineEndLength_(lineEndLength), colours_(colours) {}

  void SetForegroundColor(ConsoleColor color) { colours_.Set(color); }
  [[gnu::always_inline]] void Write(std::string_view text) {
    if (text.empty()) return;
    colours_.BeforeText(cursor_);
    std::memcpy(cursor_, text.data(), text.size());
    cursor_ += text.size();
  }
  void Write(char character) { Write(std::string_view(&character, 1)); }
  // Packet bytes that the sink has found it writes as they are.
  // REQUIRES: data.size() <= ShortText::kMaxLength.
  [[gnu::always_inline]] void WriteData(std::string_view data) {
    if (data.empty()) return;
    colours_.BeforeText(cursor_);
    ShortText(data).CopyTo(cursor_);
    cursor_ += data.size();
  }
  // REQUIRES: count <= kMaxSpaces.
  [[gnu::always_inline]] void WriteSpaces(std::int32_t count) {
    assert(count <= kMaxSpaces);
    if (count <= 0) return;
    colours_.BeforeText(cursor_);
    std::memcpy(cursor_, kSpaces.data(), kSpaces.size());
    cursor_ += count;
  }
  // A line end shows no colour, so it sends none.
  void WriteLine() {
    std::memcpy(cursor_, lineEnd_, 2);
    cursor_ += lineEndLength_;
  }
  void WriteInt64(std::int64_t value) { Format(TextForms::FormatInt64, value); }
  void WriteBoolean(bool value) { Write(TextForms::BooleanText(value)); }
  void WriteDouble(double value) { Format(TextForms::FormatDouble, value); }
  void WriteSingle(float value) { Format(TextForms::FormatSingle, value); }
  void WriteDuration(std::int64_t ticks) { Format(TextForms::FormatDuration, ticks); }
  void WriteUtcDateTime(TextForms::UtcInstant instant) { Format(TextForms::FormatUtcDateTime, instant); }
  void WriteIsoUtcDateTime(TextForms::UtcInstant instant) {
    Format(TextForms::FormatIsoUtcDateTime, instant);
  }

  // Program text that `compose` writes at the cursor, returning its end:
  // a renderer's own layout of fixed columns, in one pass.
  template <typename Compose>
  [[gnu::always_inline]] void WriteComposed(Compose compose) {
    colours_.BeforeText(cursor_);
    cursor_ = compose(cursor_);
  }

  char* Cursor() const { return cursor_; }
  const Colours& GetColours() const { return colours_; }

 private:
  // Written whole, the count that is needed kept.
  static constexpr std::string_view kSpaces = "                                ";

  template <typename FormatFunction, typename Value>
  [[gnu::always_inline]] void Format(FormatFunction format, Value value) {
    colours_.BeforeText(cursor_);
    cursor_ = format(cursor_, value);
  }

  char* cursor_;
  const char* lineEnd_;
  std::size_t lineEndLength_;
  Colours colours_;
};

}  // namespace wirepeek

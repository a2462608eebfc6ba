#pragma once

#include <cstdint>
#include <string_view>

#include "base/bytes.h"
#include "sink/short_text.h"
#include "sink/text_window.h"
#include "testing/console.h"

namespace wirepeek {

// The renderers' sink over any Console, for output that is not a file
// descriptor: the tests' recorder, a fuzz harness, a benchmark.
class ConsoleSink {
 public:
  // A Console's characters are 0 to 255, so it has no way to show packet
  // strings as UTF-8; `lf` ends lines with LF instead of CR LF.
  explicit ConsoleSink(Console& console, bool lf = false) : console_(console), lf_(lf) {}

  void SetForegroundColor(ConsoleColor color) { console_.SetForegroundColor(color); }
  // A Console has no default colour to go back to; the next piece sets its own.
  void ResetColor() {}
  void Flush() {}
  void Write(std::string_view text) { console_.Write(text); }
  void Write(char character) { console_.Write(character); }
  void WriteData(std::string_view text) { console_.Write(text); }
  // Pieces reach the Console as the same calls either way.
  static bool WritesAsIs(ShortText /*data*/) { return true; }
  static bool WritesAsIs(const TextWindow& /*data*/) { return true; }
  void WriteLine() {
    if (lf_) {
      console_.Write('\n');
    } else {
      console_.WriteLine();
    }
  }
  void WriteLine(std::string_view text) {
    Write(text);
    WriteLine();
  }
  void WriteInt64(std::int64_t value) { console_.WriteInt64(value); }
  void WriteBoolean(bool value) { console_.WriteBoolean(value); }
  void WriteDouble(double value) { console_.WriteDouble(value); }
  void WriteSingle(float value) { console_.WriteSingle(value); }
  void WriteDuration(std::int64_t ticks) { console_.WriteDuration(ticks); }
  void WriteUtcDateTime(TextForms::UtcInstant instant) { console_.WriteUtcDateTime(instant); }
  void WriteHex(Bytes bytes) { console_.WriteHex(bytes); }
  void WriteSpaces(std::int32_t count) { console_.WriteSpaces(count); }
  void Finish() {}
  // A Console takes every piece as it comes.
  template <typename Write>
  void Bounded(std::size_t /*maxLength*/, Write write) {
    write(*this);
  }

 private:
  Console& console_;
  bool lf_;
};

}  // namespace wirepeek

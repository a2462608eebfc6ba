#pragma once

#include <cstdint>
#include <string_view>

#include "base/bytes.h"
#include "sink/console_color.h"
#include "text/text_forms.h"

namespace wirepeek {

// Where all output goes: text pieces, each in the foreground colour set last.
// Text is a run of characters 0 to 255, one per byte; how characters and
// colours reach the device is the implementation's business.
class Console {
 public:
  virtual ~Console() = default;

  virtual void SetForegroundColor(ConsoleColor color) = 0;
  virtual void Write(std::string_view text) = 0;
  // CR LF.
  virtual void WriteLine() = 0;

  void Write(char character) { Write(std::string_view(&character, 1)); }
  void WriteLine(std::string_view text) {
    Write(text);
    WriteLine();
  }
  void WriteInt64(std::int64_t value);
  void WriteBoolean(bool value);
  void WriteDouble(double value);
  void WriteSingle(float value);
  void WriteDuration(std::int64_t ticks);
  void WriteUtcDateTime(TextForms::UtcInstant instant);
  void WriteHex(Bytes bytes);
  void WriteSpaces(std::int32_t count);
};

}  // namespace wirepeek

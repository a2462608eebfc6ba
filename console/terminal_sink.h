#pragma once

#include <cstdint>
#include <string_view>

#include "console/buffered_sink.h"
#include "console/console_color.h"
#include "console/output_buffer.h"

namespace wirepeek {

// Text for a terminal: colours as ANSI SGR sequences, sent lazily just
// before the next visible text, so that changes with nothing between them
// collapse into the last; and packet bytes that a terminal would act on
// shown as harmless characters.
class TerminalSink final : public BufferedSink<TerminalSink> {
 public:
  using BufferedSink::BufferedSink;

  void SetForegroundColor(ConsoleColor color) { color_ = static_cast<std::uint8_t>(color); }
  void BeforeText() {
    if (color_ != sent_) SendColor();
  }

  // Runs of printable ASCII are copied whole; C0 controls other than TAB
  // and LF, and DEL, become control pictures, C1 controls U+FFFD.
  void WriteData(std::string_view text);

  // Leaves the colour set last in force.
  void Finish() { BeforeText(); }

  // Around a stop of the program: the reset ESC[0m, when a colour of ours is
  // in force, so that the terminal is left as it was found; then, once
  // continued, that colour again.
  void SendReset();
  void SendColorAgain();

 private:
  static constexpr std::uint8_t kNoColor = 0xff;

  [[gnu::noinline]] void SendColor();

  std::uint8_t color_ = kNoColor;
  std::uint8_t sent_ = kNoColor;
};

}  // namespace wirepeek

#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/recording_console.h"

namespace wirepeek::testing {

// Terminal output read back as what a viewer sees: text pieces, each in the
// colour the terminal showed it in, and the colour it was left in.
struct TerminalText {
  std::vector<Piece> pieces;
  std::optional<ConsoleColor> finalColor;
};

// The SGR foreground parameter of each console colour, by number.
inline constexpr std::string_view kForegroundParameters[16] = {
    "30", "34", "32", "36", "31", "35", "33", "37", "90", "94", "92", "96", "91", "95", "93", "97",
};

// A line end shows no colour, so it takes that of the text before it; then
// adjacent pieces of one colour join. Both sides of a comparison go through
// this, so that it does not matter when a colour is sent around a line end.
inline std::vector<Piece> Normalized(const std::vector<Piece>& pieces) {
  std::vector<Piece> result;
  for (const Piece& piece : pieces) {
    for (const char character : piece.text) {
      const bool lineEnd = character == '\r' || character == '\n';
      const std::optional<ConsoleColor> color =
          lineEnd && !result.empty() ? result.back().color : piece.color;
      if (result.empty() || result.back().color != color) result.push_back({color, ""});
      result.back().text += character;
    }
  }
  return result;
}

// Parses bytes sent to a terminal. Every escape must be one of the sixteen
// foreground sequences; anything else fails the test.
inline TerminalText ParseTerminalOutput(std::string_view bytes) {
  std::vector<Piece> pieces;
  std::optional<ConsoleColor> color;
  while (!bytes.empty()) {
    if (bytes.front() != '\x1b') {
      pieces.push_back({color, std::string(1, bytes.front())});
      bytes.remove_prefix(1);
      continue;
    }
    bool known = false;
    for (int number = 0; number < 16 && !known; ++number) {
      const std::string sequence = "\x1b[" + std::string(kForegroundParameters[number]) + "m";
      if (bytes.starts_with(sequence)) {
        color = static_cast<ConsoleColor>(number);
        bytes.remove_prefix(sequence.size());
        known = true;
      }
    }
    if (!known) {
      ADD_FAILURE() << "unexpected escape sequence at: " << bytes.substr(0, 8);
      bytes.remove_prefix(1);
    }
  }
  return {Normalized(pieces), color};
}

// UTF-8 of a character 0 to 255.
inline std::string Utf8(unsigned char character) {
  if (character < 0x80) return std::string(1, static_cast<char>(character));
  return {static_cast<char>(0xc0 | (character >> 6)), static_cast<char>(0x80 | (character & 0x3f))};
}

// What a terminal is sent for a character of text: controls it would act
// on become visible.
inline std::string ShownOnTerminal(unsigned char character) {
  if (character == '\t' || character == '\n') return std::string(1, static_cast<char>(character));
  if (character < 0x20) return {'\xe2', '\x90', static_cast<char>(0x80 + character)};  // U+2400 + c
  if (character == 0x7f) return "\xe2\x90\xa1";                                        // U+2421
  if (character >= 0x80 && character <= 0x9f) return "\xef\xbf\xbd";                   // U+FFFD
  return Utf8(character);
}

inline std::string Encoded(std::string_view text, std::string (*encode)(unsigned char)) {
  std::string bytes;
  for (const char character : text) bytes += encode(static_cast<unsigned char>(character));
  return bytes;
}

// What a writer that sent every call at once would show on a terminal.
class UnbufferedTerminal final : public Console {
 public:
  void SetForegroundColor(ConsoleColor color) override { recorded_.SetForegroundColor(color); }
  void Write(std::string_view text) override { recorded_.Write(Encoded(text, ShownOnTerminal)); }
  void WriteLine() override { recorded_.Write("\r\n"); }

  const RecordingConsole& Recorded() const { return recorded_; }

 private:
  RecordingConsole recorded_;
};

}  // namespace wirepeek::testing

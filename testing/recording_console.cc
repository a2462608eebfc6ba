/*
 * Collects console writes into coloured pieces, and prints a piece with control and non-ASCII
 * bytes escaped so that a failed comparison stays readable.
 */
#include "testing/recording_console.h"

namespace wirepeek::testing {

std::ostream& operator<<(std::ostream& out, const Piece& piece) {
  out << '{';
  if (piece.color) {
    out << static_cast<int>(*piece.color);
  } else {
    out << "none";
  }
  out << ", \"";
  for (const char c : piece.text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      out << "\\r";
    } else if (c == '\n') {
      out << "\\n";
    } else if (byte < 0x20 || byte >= 0x7f) {
      constexpr char kHex[] = "0123456789ABCDEF";
      // Byte 0xE9 prints as \xE9: its high half is 14, its low half 9.
      out << "\\x" << kHex[byte >> 4] << kHex[byte & 0xf];
    } else {
      out << c;
    }
  }
  return out << "\"}";
}

void RecordingConsole::Write(std::string_view text) {
  // An empty write must not start a piece, or a colour change without text would leave a trace.
  if (text.empty()) return;
  if (pieces_.empty() || pieces_.back().color != color_) {
    pieces_.push_back({color_, std::string(text)});
  } else {
    pieces_.back().text += text;
  }
}

std::string RecordingConsole::Text() const {
  std::string text;
  for (const Piece& piece : pieces_) text += piece.text;
  return text;
}

}  // namespace wirepeek::testing

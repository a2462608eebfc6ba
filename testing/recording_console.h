#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "testing/console.h"

namespace wirepeek::testing {

// One run of text in one colour; no colour when none had been set yet.
struct Piece {
  std::optional<ConsoleColor> color;
  std::string text;

  bool operator==(const Piece&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Piece& piece);

// Records output as pieces. Adjacent writes in the same colour join into one
// piece, and colour changes with no text after them leave no trace, so a
// test states what a reader of the console sees, not how it was written.
class RecordingConsole final : public Console {
 public:
  void SetForegroundColor(ConsoleColor color) override { color_ = color; }
  void Write(std::string_view text) override;
  void WriteLine() override { Write("\r\n"); }

  const std::vector<Piece>& Pieces() const { return pieces_; }
  std::optional<ConsoleColor> Color() const { return color_; }
  // All text, colours aside.
  std::string Text() const;

 private:
  std::optional<ConsoleColor> color_;
  std::vector<Piece> pieces_;
};

}  // namespace wirepeek::testing

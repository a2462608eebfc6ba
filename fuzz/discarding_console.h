#pragma once

#include <cstddef>
#include <cstdlib>
#include <string_view>

#include "console/console.h"

namespace wirepeek::fuzz {

// Thrown to end a run whose output has grown past the harness's budget. It is
// not a wirepeek::Exception, so the program's own catch lets it pass.
struct OutputBudgetSpent {};

// Throws the output away, but checks what every run must keep: colours stay
// inside the palette, and a run that set a colour leaves White in force.
class DiscardingConsole final : public Console {
 public:
  // Tiny inputs legitimately expand to gigabytes, so a run stops after this.
  static constexpr std::size_t kBudget = 1 << 20;

  void SetForegroundColor(ConsoleColor color) override {
    if (static_cast<unsigned>(color) > 15) std::abort();
    colorSet_ = true;
    color_ = color;
  }
  void Write(std::string_view text) override { Spend(text.size()); }
  void WriteLine() override { Spend(2); }

  // Call after a run that was not cut short.
  void CheckEnd() const {
    if (colorSet_ && color_ != ConsoleColor::White) std::abort();
  }

 private:
  void Spend(std::size_t size) {
    // Count calls too: a run of empty writes must not go on for ever.
    written_ += size + 1;
    if (written_ > kBudget) throw OutputBudgetSpent{};
  }

  std::size_t written_ = 0;
  bool colorSet_ = false;
  ConsoleColor color_ = ConsoleColor::White;
};

}  // namespace wirepeek::fuzz

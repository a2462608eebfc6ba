#pragma once

#include <cstddef>
#include <string_view>

#include "console/console.h"

namespace wirepeek::bench {

// A console that keeps nothing but a count of the characters written, so
// that a benchmark measures decoding and formatting, not a device.
class DiscardingConsole final : public Console {
 public:
  void SetForegroundColor(ConsoleColor /*color*/) override {}
  void Write(std::string_view text) override { characters_ += text.size(); }
  void WriteLine() override { characters_ += 2; }

  std::size_t Characters() const { return characters_; }

 private:
  std::size_t characters_ = 0;
};

}  // namespace wirepeek::bench

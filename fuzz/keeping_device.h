#pragma once

#include <cstddef>
#include <string>

#include "fuzz/discarding_console.h"
#include "sink/output_device.h"

namespace wirepeek::fuzz {

// Keeps the bytes a sink hands its device, within the harness's output budget.
class KeepingDevice final : public OutputDevice {
 public:
  void Write(const char* bytes, std::size_t size) override {
    if (text_.size() + size > DiscardingConsole::kBudget) throw OutputBudgetSpent{};
    text_.append(bytes, size);
  }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace wirepeek::fuzz

#pragma once

#include <cstddef>
#include <cstdint>

#include "fuzz/discarding_console.h"
#include "sink/output_device.h"

namespace wirepeek::fuzz {

// Keeps a hash of the bytes a real sink hands its device, within the same
// output budget as the console, so that the two output paths can be compared.
class CapturingDevice final : public OutputDevice {
 public:
  void Write(const char* bytes, std::size_t size) override {
    written_ += size;
    if (written_ > DiscardingConsole::kBudget) throw OutputBudgetSpent{};
    for (std::size_t i = 0; i < size; ++i)
      hash_ = (hash_ ^ static_cast<std::uint8_t>(bytes[i])) * 0x100000001b3;
  }
  std::uint64_t Hash() const { return hash_; }

 private:
  std::size_t written_ = 0;
  std::uint64_t hash_ = 0xcbf29ce484222325;
};

}  // namespace wirepeek::fuzz

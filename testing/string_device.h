#pragma once

#include <cstddef>
#include <string>

#include "sink/output_device.h"

namespace wirepeek::testing {

// A device that keeps every byte written to it.
class StringDevice final : public OutputDevice {
 public:
  void Write(const char* bytes, std::size_t size) override { text_.append(bytes, size); }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace wirepeek::testing

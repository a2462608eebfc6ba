#pragma once

#include <cstddef>
#include <string_view>

#include "sink/output_device.h"
#include "testing/console.h"

namespace wirepeek {

// A device that hands each full buffer to a Console as text, one character
// per byte: for output already encoded, such as JSON, on a Console.
class ConsoleDevice final : public OutputDevice {
 public:
  explicit ConsoleDevice(Console& console) : console_(console) {}
  void Write(const char* bytes, std::size_t size) override { console_.Write(std::string_view(bytes, size)); }

 private:
  Console& console_;
};

}  // namespace wirepeek

#pragma once

#include <cstddef>

namespace wirepeek {

// Where a full output buffer goes: called once per buffer, never per piece.
class OutputDevice {
 public:
  virtual ~OutputDevice() = default;
  virtual void Write(const char* bytes, std::size_t size) = 0;
};

}  // namespace wirepeek

#pragma once

#include <cstddef>

#include "sink/output_device.h"

namespace wirepeek::bench {

// A device that keeps nothing but a count of the bytes it was handed, so
// that a benchmark measures decoding and rendering on the real output path.
class DiscardingDevice final : public OutputDevice {
 public:
  void Write(const char* /*bytes*/, std::size_t size) override { bytes_ += size; }
  std::size_t Bytes() const { return bytes_; }

 private:
  std::size_t bytes_ = 0;
};

}  // namespace wirepeek::bench

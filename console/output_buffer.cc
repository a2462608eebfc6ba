#include "console/output_buffer.h"

#include <algorithm>

namespace wirepeek {

void OutputBuffer::Flush() {
  device_.Write(data_, used_);
  used_ = 0;
}

void OutputBuffer::AppendSpilling(std::string_view bytes) {
  while (!bytes.empty()) {
    if (used_ == kCapacity) Flush();
    const std::size_t chunk = std::min(bytes.size(), kCapacity - used_);
    std::memcpy(data_ + used_, bytes.data(), chunk);
    used_ += chunk;
    bytes.remove_prefix(chunk);
  }
}

}  // namespace wirepeek

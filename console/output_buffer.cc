#include "console/output_buffer.h"

#include <algorithm>
#include <utility>

namespace wirepeek {

// Emptied first: a device may end the run from its write.
void OutputBuffer::Flush() { device_.Write(data_, std::exchange(used_, 0)); }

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

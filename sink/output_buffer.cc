#include "sink/output_buffer.h"

#include <algorithm>
#include <utility>

namespace wirepeek {

// Emptied first: a device may end the run from its write.
void OutputBuffer::Flush() {
  const auto size = static_cast<std::size_t>(std::exchange(cursor_, data_) - data_);
  device_.Write(data_, size);
}

void OutputBuffer::AppendSpilling(std::string_view bytes) {
  while (!bytes.empty()) {
    if (cursor_ == limit_) Flush();
    const std::size_t chunk = std::min(bytes.size(), static_cast<std::size_t>(limit_ - cursor_));
    std::memcpy(cursor_, bytes.data(), chunk);
    cursor_ += chunk;
    bytes.remove_prefix(chunk);
  }
}

}  // namespace wirepeek

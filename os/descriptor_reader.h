#pragma once

#include <cstddef>
#include <cstdint>

namespace wirepeek {

// Reads a descriptor piece by piece, as its bytes come: for inputs read
// in a stream of their own units, such as capture files.
class DescriptorReader {
 public:
  explicit DescriptorReader(int fd) : fd_(fd) {}

  // Up to `room` bytes into `into`; 0 at the end of the input or after a
  // failed read (see error()).
  std::size_t Read(std::uint8_t* into, std::size_t room);
  // The errno value of the read that failed, or 0.
  int error() const { return error_; }

 private:
  int fd_;
  int error_ = 0;
};

}  // namespace wirepeek

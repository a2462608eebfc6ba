#include "os/descriptor_reader.h"

#include <cerrno>

#include "os/waiting_read.h"

namespace wirepeek {

std::size_t DescriptorReader::Read(std::uint8_t* into, std::size_t room) {
  if (error_ != 0) return 0;
  // Waits for a pipe or a non-blocking descriptor, and heeds a signal meanwhile.
  const ssize_t got = WaitingRead(fd_, reinterpret_cast<char*>(into), room);
  if (got >= 0) return static_cast<std::size_t>(got);
  error_ = errno;
  return 0;
}

}  // namespace wirepeek

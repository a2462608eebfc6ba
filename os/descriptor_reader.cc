#include "os/descriptor_reader.h"

#include <unistd.h>

#include <cerrno>

namespace wirepeek {

std::size_t DescriptorReader::Read(std::uint8_t* into, std::size_t room) {
  if (error_ != 0) return 0;
  for (;;) {
    const ssize_t got = ::read(fd_, into, room);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) {
      error_ = errno;
      return 0;
    }
  }
}

}  // namespace wirepeek

#pragma once

#include <unistd.h>

#include <cerrno>
#include <string>

namespace wirepeek::testing {

// Everything `fd` yields until its end or an error (EIO once a terminal's
// other side has closed); an interrupted read is retried.
inline std::string ReadAll(int fd) {
  std::string text;
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got > 0) {
      text.append(chunk, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      return text;
    }
  }
}

}  // namespace wirepeek::testing

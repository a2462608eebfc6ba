/*
 * Reads once from a descriptor, trying again after signals and sleeping while a non-blocking one
 * is empty.
 */
#include "os/waiting_read.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "base/signal_checkpoint.h"

namespace wirepeek {

ssize_t WaitingRead(int fd, char* into, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd, into, size);
    if (got >= 0) return got;
    if (errno == EINTR) {
      SignalCheckpoint::Pass();
      continue;
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    pollfd descriptor{fd, POLLIN, 0};
    // The wait has no time limit; an error or hang-up also ends it, and the next read reports
    // that.
    if (::poll(&descriptor, 1, -1) < 0) {
      if (errno != EINTR) return -1;
      SignalCheckpoint::Pass();
    }
  }
}

}  // namespace wirepeek

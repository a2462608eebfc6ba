#include "os/waiting_read.h"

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
    return -1;
  }
}

}  // namespace wirepeek

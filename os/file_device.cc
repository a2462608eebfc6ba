#include "os/file_device.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "base/output_stopped.h"

namespace wirepeek {

void FileDevice::Write(const char* bytes, std::size_t size) {
  while (size > 0 && state_ == State::Writing) {
    const ssize_t written = ::write(fd_, bytes, size);
    if (written > 0) {
      bytes += written;
      size -= static_cast<std::size_t>(written);
      continue;
    }
    if (written == 0) {
      // No progress and no error: stop rather than spin.
      Fail(EIO);
      break;
    }
    switch (errno) {
      case EINTR:
        break;
      case EAGAIN:
        WaitUntilWritable();
        break;
      case EPIPE:  // the reader has gone
      case EBADF:  // closed, or not open for writing
        state_ = State::Discarding;
        break;
      default:
        Fail(errno);
        break;
    }
  }
  if (state_ != State::Writing && whenStopped_ == WhenStopped::EndRun) throw OutputStopped{};
}

void FileDevice::Fail(int error) {
  state_ = State::Failed;
  error_ = error;
}

// Standard output may have been left non-blocking by whoever shares it. A
// poll that fails for another reason than a signal would fail again at once,
// so it ends the output instead of spinning.
void FileDevice::WaitUntilWritable() {
  pollfd descriptor{fd_, POLLOUT, 0};
  while (::poll(&descriptor, 1, -1) < 0) {
    if (errno != EINTR) {
      Fail(errno);
      return;
    }
  }
}

}  // namespace wirepeek

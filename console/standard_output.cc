/*
 * Joins a descriptor to its device and buffer, and at the end takes the exit status from the
 * device's state, not from the exception that a flush may throw.
 */
#include "console/standard_output.h"

#include <unistd.h>

#include <cstring>
#include <string>

namespace wirepeek {

StandardOutput::StandardOutput(int fd, FileDevice::WhenStopped whenStopped)
    : device_(fd, whenStopped), buffer_(device_), terminal_(::isatty(fd) == 1) {}

int StandardOutput::Finish() {
  try {
    buffer_.Flush();
  } catch (const OutputStopped&) {
    // The state below says why.
  }
  if (device_.GetState() != FileDevice::State::Failed) return 0;
  std::string line = "wirepeek: write error: ";
  line += std::strerror(device_.Error());
  line += '\n';
  // One direct call, past the buffer, whose device has failed; an error here has nowhere left to
  // go.
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
  return 1;
}

}  // namespace wirepeek

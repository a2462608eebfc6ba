/*
 * Ends a run's output: Finish() flushes the buffer into the device, then derives the exit status
 * from the state the device is left in. Error lines bypass that buffer and go straight to standard
 * error.
 */
#include "os/standard_output.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cstring>

namespace wirepeek {

namespace {

// One line on standard error in one write, built without allocating.
void ReportError(const char* what, const char* detail) {
  const char* parts[] = {"wirepeek: ", what, detail, "\n"};
  iovec pieces[4];
  // The cast only fits iovec's non-const pointer; writev does not modify the pieces.
  for (int i = 0; i < 4; ++i) pieces[i] = {const_cast<char*>(parts[i]), std::strlen(parts[i])};
  [[maybe_unused]] const ssize_t ignored = ::writev(STDERR_FILENO, pieces, 4);
}

}  // namespace

StandardOutput::StandardOutput(int fd, OutputBuffer::Storage& storage, FileDevice::WhenStopped whenStopped)
    : device_(fd, whenStopped), buffer_(device_, storage), terminal_(::isatty(fd) == 1) {}

int StandardOutput::Finish() {
  try {
    // The device throws only under EndRun; under KeepGoing a failed write returns normally, so the
    // state is checked on both paths.
    buffer_.Flush();
  } catch (const OutputStopped&) {
    // The state below says why.
  }
  if (device_.GetState() != FileDevice::State::Failed) return 0;
  ReportError("write error: ", std::strerror(device_.Error()));
  return 1;
}

void StandardOutput::ReportOutOfMemory() { ReportError("out of memory", ""); }

}  // namespace wirepeek

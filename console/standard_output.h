#pragma once

#include "console/file_device.h"
#include "console/output_buffer.h"

namespace wirepeek {

// The program's output on a file descriptor: one buffer in front of it, and
// whether it is a terminal, which decides the sink that renders into it.
class StandardOutput {
 public:
  StandardOutput(int fd, OutputBuffer::Storage& storage);
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;

  bool Terminal() const { return terminal_; }
  OutputBuffer& Buffer() { return buffer_; }

  // Sends what is still buffered. Returns the exit status: 1 after a write
  // failure, which it reports on standard error; 0 otherwise, also when the
  // reader of a pipe has gone or the descriptor is closed, where the output
  // is dropped.
  int Finish();

 private:
  FileDevice device_;
  OutputBuffer buffer_;
  bool terminal_;
};

}  // namespace wirepeek

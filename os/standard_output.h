#pragma once

#include <new>
#include <optional>

#include "base/output_stopped.h"
#include "os/file_device.h"
#include "sink/output_buffer.h"

namespace wirepeek {

// The program's output on a file descriptor: one buffer in front of it, and
// whether it is a terminal, which decides the sink that renders into it.
class StandardOutput {
 public:
  // Standard output's file descriptor.
  static constexpr int kDescriptor = 1;

  StandardOutput(int fd, OutputBuffer::Storage& storage,
                 FileDevice::WhenStopped whenStopped = FileDevice::WhenStopped::KeepGoing);
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;

  // A whole run that prints on `fd` through `print(StandardOutput&)`; it
  // ends at once when the output has gone or failed. Returns the exit
  // status, as Finish does; running out of memory sends what was
  // printed, reports it and returns 1.
  template <typename Print>
  static int Run(int fd, OutputBuffer::Storage& storage, Print print) {
    std::optional<StandardOutput> out;
    try {
      out.emplace(fd, storage, FileDevice::WhenStopped::EndRun);
      print(*out);
    } catch (const OutputStopped&) {
      // Finish tells a dropped output from a failed one.
    } catch (const std::bad_alloc&) {
      if (out) out->Finish();
      ReportOutOfMemory();
      return 1;
    }
    return out->Finish();
  }

  bool Terminal() const { return terminal_; }
  OutputBuffer& Buffer() { return buffer_; }

  // Sends what is still buffered. Returns the exit status: 1 after a write
  // failure, which it reports on standard error; 0 otherwise, also when the
  // reader of a pipe has gone or the descriptor is closed, where the output
  // is dropped.
  int Finish();

 private:
  // Allocates nothing, since it reports that nothing could be allocated.
  static void ReportOutOfMemory();

  FileDevice device_;
  OutputBuffer buffer_;
  bool terminal_;
};

}  // namespace wirepeek

#pragma once

#include <cstddef>

#include "sink/output_device.h"

namespace wirepeek {

// An output device on a file descriptor. A reader that has gone, or a
// closed descriptor, turns the output into nothing; any other error is kept
// for the exit status.
class FileDevice final : public OutputDevice {
 public:
  enum class State { Writing, Discarding, Failed };
  // What a write does once the output is dropped or has failed: drop the
  // bytes and return, or throw OutputStopped so that the run ends.
  enum class WhenStopped { KeepGoing, EndRun };

  explicit FileDevice(int fd, WhenStopped whenStopped = WhenStopped::KeepGoing)
      : fd_(fd), whenStopped_(whenStopped) {}

  void Write(const char* bytes, std::size_t size) override;

  State GetState() const { return state_; }
  // The errno of the failure; only meaningful in State::Failed.
  int Error() const { return error_; }

 private:
  void Fail(int error);
  void WaitUntilWritable();

  int fd_;
  WhenStopped whenStopped_;
  State state_ = State::Writing;
  int error_ = 0;
};

}  // namespace wirepeek

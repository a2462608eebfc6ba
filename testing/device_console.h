#pragma once

#include <memory>
#include <string_view>

#include "os/standard_output.h"
#include "sink/output_buffer.h"
#include "sink/plain_sink.h"
#include "sink/terminal_sink.h"
#include "testing/console.h"

namespace wirepeek::testing {

// The program's real output path on a file descriptor, behind the Console
// interface, so that tests can drive the writer piece by piece. Text goes
// in as packet data: every character is shown the way the device needs.
class DeviceConsole final : public Console {
 public:
  static constexpr std::size_t kBufferSize = OutputBuffer::kCapacity;

  explicit DeviceConsole(int fd)
      : storage_(std::make_unique_for_overwrite<OutputBuffer::Storage>()),
        out_(fd, *storage_),
        plain_(out_.Buffer()),
        terminal_(out_.Buffer()) {}

  void SetForegroundColor(ConsoleColor color) override { terminal_.SetForegroundColor(color); }
  void Write(std::string_view text) override {
    if (out_.Terminal()) {
      terminal_.WriteData(text);
    } else {
      plain_.WriteData(text);
    }
  }
  void WriteLine() override { plain_.WriteLine(); }

  int Finish() {
    if (out_.Terminal()) terminal_.Finish();
    return out_.Finish();
  }

 private:
  std::unique_ptr<OutputBuffer::Storage> storage_;
  StandardOutput out_;
  PlainSink plain_;
  TerminalSink terminal_;
};

}  // namespace wirepeek::testing

#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "console/console.h"

namespace wirepeek {

// The console on a file descriptor: characters go out as UTF-8 through one
// buffer, and colours as ANSI escape sequences when, and only when, the
// descriptor is a terminal. Output is exactly what flushing every call would
// give, with one write per full buffer.
class StandardOutput final : public Console {
 public:
  static constexpr std::size_t kBufferSize = std::size_t{64} * 1024;

  explicit StandardOutput(int fd);
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;

  void SetForegroundColor(ConsoleColor color) override { color_ = color; }
  void Write(std::string_view text) override;
  void WriteLine() override;

  // Sends what is still buffered, and the colour set last. Returns the exit
  // status: 1 after a write failure, which it reports on standard error;
  // 0 otherwise, also when the reader of a pipe has gone or the descriptor
  // is closed, where the output is dropped.
  int Finish();

 private:
  enum class State { Writing, Discarding, Failed };

  void SendColor();
  // Write's way for a long piece, one with characters from 0x80, and any
  // piece on a terminal.
  void WriteEncoded(std::string_view text);
  // Kept out of line, so that the short paths that end in it save no registers.
  [[gnu::noinline]] void Put(const char* bytes, std::size_t size);
  void Flush();
  void WriteToDevice(const char* bytes, std::size_t size);
  void WaitUntilWritable() const;

  int fd_;
  bool terminal_;
  State state_ = State::Writing;
  int error_ = 0;
  std::optional<ConsoleColor> color_;
  std::optional<ConsoleColor> sentColor_;
  std::size_t used_ = 0;
  char buffer_[kBufferSize];
};

}  // namespace wirepeek

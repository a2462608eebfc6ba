#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

namespace wirepeek {

// A failure to read the input: `message` is the line for standard error,
// without its line end, such as "wirepeek: log: No such file or directory".
struct InputError {
  std::string message;
};

// The input named on the command line: a file, or standard input. Owns the
// descriptor of a file it opened.
class InputFile {
 public:
  static InputFile StandardInput();
  static std::variant<InputFile, InputError> Open(std::string_view path);
  // Whether `path` names something that -i could read: not a directory.
  static bool Exists(std::string_view path);
  static bool StandardInputIsTerminal();

  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&&) = delete;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  int fd() const { return fd_; }
  // The name as messages show it: quoted like a shell word, or "standard input".
  const std::string& name() const { return name_; }
  // True when a read may wait for data that has not arrived yet (a pipe, a
  // terminal, a socket), so that output should be written out before it.
  bool MayWait() const;
  // The whole input, in memory about its own size. An input longer than
  // `limit` bytes, or a file that says it is, is "File too large" (EFBIG),
  // found before its bytes are held.
  std::variant<std::string, InputError> ReadAll(std::size_t limit = kNoLimit) const;
  static constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1) / 2;
  // The message for a read that failed with `error` (an errno value).
  InputError ReadError(int error) const;
  // Whether this input is the regular file that `outputFd` writes into,
  // past what has been read of it (the output is not empty, or appends):
  // a run would read its own output until the disk is full.
  bool IsOutputOf(int outputFd) const;
  // "wirepeek: NAME: input file is output file".
  InputError OutputError() const;
  // The message for input that is not what it should be: "wirepeek: NAME: " and `problem`.
  InputError Unreadable(std::string_view problem) const;

 private:
  InputFile(int fd, std::string name, bool owned) : fd_(fd), name_(std::move(name)), owned_(owned) {}

  int fd_;
  std::string name_;  // as messages show it
  bool owned_;
};

}  // namespace wirepeek

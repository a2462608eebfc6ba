#pragma once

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

  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&&) = delete;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  int fd() const { return fd_; }
  // True when a read may wait for data that has not arrived yet (a pipe, a
  // terminal, a socket), so that output should be written out before it.
  bool MayWait() const;
  // The whole input, in memory about its own size.
  std::variant<std::string, InputError> ReadAll() const;
  // The message for a read that failed with `error` (an errno value).
  InputError ReadError(int error) const;
  // The message for input that is not what it should be: "wirepeek: NAME: " and `problem`.
  InputError Unreadable(std::string_view problem) const;

 private:
  InputFile(int fd, std::string name, bool owned) : fd_(fd), name_(std::move(name)), owned_(owned) {}

  int fd_;
  std::string name_;  // as messages show it
  bool owned_;
};

}  // namespace wirepeek

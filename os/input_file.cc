#include "os/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace wirepeek {

namespace {

// How much a growing text takes at a time, and the most one read asks for:
// room asked for is zero-filled first, so it stays small.
constexpr std::size_t kChunk = std::size_t{128} * 1024;
constexpr std::size_t kLargestRead = std::size_t{1024} * 1024;

// A name as a shell would need it: bare when it is made of characters that
// mean nothing to a shell, else in single quotes, with control characters
// shown as "?" so that a message cannot drive the terminal.
std::string Quoted(std::string_view name) {
  constexpr std::string_view kPlain =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789%+,-./:=@_";
  if (!name.empty() && name.find_first_not_of(kPlain) == std::string_view::npos) return std::string(name);
  std::string quoted = "'";
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += byte < 0x20 || byte == 0x7f ? '?' : c;
    }
  }
  quoted += '\'';
  return quoted;
}

InputError Failure(std::string_view name, int error) {
  std::string message = "wirepeek: ";
  message += name;
  message += ": ";
  message += std::strerror(error);
  return {message};
}

}  // namespace

InputFile InputFile::StandardInput() { return {STDIN_FILENO, "standard input", false}; }

std::variant<InputFile, InputError> InputFile::Open(std::string_view path) {
  const std::string name(path);
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Failure(Quoted(path), errno);
  return InputFile(fd, Quoted(path), true);
}

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(other.fd_), name_(std::move(other.name_)), owned_(std::exchange(other.owned_, false)) {}

InputFile::~InputFile() {
  if (owned_) ::close(fd_);
}

bool InputFile::MayWait() const {
  struct stat status {};
  if (::fstat(fd_, &status) != 0) return true;
  return !S_ISREG(status.st_mode) && !S_ISBLK(status.st_mode);
}

std::variant<std::string, InputError> InputFile::ReadAll() const {
  std::string text;
  // A regular file's size is known: one allocation, one byte more to see
  // its end. Other inputs grow the text as they come.
  struct stat status {};
  if (::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    text.reserve(static_cast<std::size_t>(status.st_size) + 1);
  }
  for (;;) {
    const std::size_t filled = text.size();
    const std::size_t room = text.capacity() - filled;
    text.resize(filled + std::min(room > 0 ? room : kChunk, kLargestRead));
    const ssize_t got = ::read(fd_, text.data() + filled, text.size() - filled);
    if (got < 0) {
      text.resize(filled);
      if (errno == EINTR) continue;
      return ReadError(errno);
    }
    text.resize(filled + static_cast<std::size_t>(got));
    if (got == 0) return text;
  }
}

InputError InputFile::ReadError(int error) const { return Failure(name_, error); }

InputError InputFile::Unreadable(std::string_view problem) const {
  std::string message = "wirepeek: ";
  message += name_;
  message += ": ";
  message += problem;
  return {message};
}

}  // namespace wirepeek

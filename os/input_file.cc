#include "os/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "base/shown_name.h"
#include "base/signal_checkpoint.h"
#include "os/waiting_read.h"

namespace wirepeek {

namespace {

// How much a growing text takes at a time, and the most one read asks for:
// room asked for is zero-filled first, so it stays small.
constexpr std::size_t kChunk = std::size_t{128} * 1024;
constexpr std::size_t kLargestRead = std::size_t{1024} * 1024;
// Room past a regular file's end: for the read that sees it, and for NUL
// padding that an in-place parser needs after the text.
constexpr std::size_t kSpare = 16;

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
  // A FIFO's open waits for its writer; a signal meanwhile is acted on.
  int fd = -1;
  while ((fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)) < 0 && errno == EINTR) {
    SignalCheckpoint::Pass();
  }
  if (fd < 0) return Failure(QuotedName(path), errno);
  return InputFile(fd, QuotedName(path), true);
}

bool InputFile::Exists(std::string_view path) {
  struct stat status {};
  return ::stat(std::string(path).c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

bool InputFile::StandardInputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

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

std::variant<std::string, InputError> InputFile::ReadAll(std::size_t limit) const {
  std::string text;
  // A regular file's size is known: one allocation, one byte more to see
  // its end and a few for a parser's padding. Other inputs grow the text as
  // they come. A size is only a
  // hint: a sparse file may claim any, so none beyond `limit` is reserved.
  struct stat status {};
  if (::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size > limit) return ReadError(EFBIG);
    text.reserve(static_cast<std::size_t>(size) + kSpare);
  }
  for (;;) {
    const std::size_t filled = text.size();
    if (filled > limit) return ReadError(EFBIG);
    const std::size_t room = text.capacity() - filled;
    text.resize(filled + std::min(room > 0 ? room : kChunk, kLargestRead));
    // A stream that never ends, such as /dev/zero, still heeds a signal.
    SignalCheckpoint::Pass();
    const ssize_t got = WaitingRead(fd_, text.data() + filled, text.size() - filled);
    if (got < 0) {
      text.resize(filled);
      return ReadError(errno);
    }
    text.resize(filled + static_cast<std::size_t>(got));
    if (got == 0) return text;
  }
}

InputError InputFile::ReadError(int error) const { return Failure(name_, error); }

bool InputFile::IsOutputOf(int outputFd) const {
  struct stat input {};
  struct stat output {};
  if (::fstat(fd_, &input) != 0 || ::fstat(outputFd, &output) != 0) return false;
  if (!S_ISREG(input.st_mode) || input.st_dev != output.st_dev || input.st_ino != output.st_ino) return false;
  const int flags = ::fcntl(outputFd, F_GETFL);
  return output.st_size > 0 || (flags >= 0 && (flags & O_APPEND) != 0);
}

InputError InputFile::OutputError() const { return {"wirepeek: " + name_ + ": input file is output file"}; }

InputError InputFile::Unreadable(std::string_view problem) const {
  std::string message = "wirepeek: ";
  message += name_;
  message += ": ";
  message += problem;
  return {message};
}

}  // namespace wirepeek

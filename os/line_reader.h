#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "base/line_number.h"

namespace wirepeek {

// Reads a descriptor line by line with large read(2) calls, holding no more
// than the longest line and one chunk. A line ends at LF; a CR before the LF
// is dropped with it, and a last line without LF is a line too.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  // The next line, valid until the next call; nothing at the end of the
  // input or after a failed read (see Error()). A line whose LF has been
  // read already takes no call.
  std::optional<std::string_view> Next() {
    if (scanned_ < end_) {
      if (const void* found = std::memchr(buffer_.data() + scanned_, '\n', end_ - scanned_)) {
        const auto newline = static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.data());
        return Take(newline, newline + 1);
      }
    }
    return NextAfterRead();
  }
  // Whether Next() will call read(2) before it has a line: the moment to
  // write out pending output when the input is a pipe or a terminal.
  bool NextNeedsRead() const;
  // The number of the line that Next() returned last, from 1.
  LineNumber LastLine() const { return lineNumber_; }
  // The errno value of the read that failed, or 0.
  int Error() const { return error_; }

 private:
  std::optional<std::string_view> NextAfterRead();
  void Fill();
  std::size_t FindNewline(std::size_t from, std::size_t to) const;
  // The line from begin_ to `end`, its LF excluded; reading goes on at
  // `next`.
  std::string_view Take(std::size_t end, std::size_t next) {
    std::size_t stop = end;
    if (next > end && stop > begin_ && buffer_[stop - 1] == '\r') --stop;
    const std::string_view line(buffer_.data() + begin_, stop - begin_);
    begin_ = scanned_ = next;
    ++lineNumber_;
    return line;
  }

  int fd_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;    // the start of the unread text
  std::size_t scanned_ = 0;  // no LF before this
  std::size_t end_ = 0;      // the end of the text read so far
  bool atEnd_ = false;
  int error_ = 0;
  LineNumber lineNumber_ = 0;
};

}  // namespace wirepeek

/*
 * Cuts lines out of a buffer that is filled in chunks, keeping begin_ <= scanned_ <= end_. When
 * Next() finds no LF in the buffered text, NextAfterRead() alternates between searching and Fill()
 * until Take() can cut a line, the input ends or a read fails.
 */
#include "os/line_reader.h"

#include <cerrno>
#include <cstring>

#include "os/waiting_read.h"

namespace wirepeek {

namespace {

constexpr std::size_t kChunk = std::size_t{256} * 1024;

}  // namespace

// The offset of the first LF in [from, to) of the buffer, or `to`.
std::size_t LineReader::FindNewline(std::size_t from, std::size_t to) const {
  if (from == to) return to;
  const void* found = std::memchr(buffer_.data() + from, '\n', to - from);
  return found == nullptr ? to : static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.data());
}

std::optional<std::string_view> LineReader::NextAfterRead() {
  while (error_ == 0) {
    const std::size_t newline = FindNewline(scanned_, end_);
    if (newline < end_) return Take(newline, newline + 1);
    // The next search covers only new bytes, so a long line is not searched again from its start
    // after each chunk.
    scanned_ = end_;
    if (atEnd_) {
      if (begin_ == end_) return std::nullopt;
      // With `next` equal to `end`, Take() keeps a final CR, since no LF follows it.
      return Take(end_, end_);
    }
    Fill();
  }
  return std::nullopt;
}

bool LineReader::NextNeedsRead() const {
  return !atEnd_ && error_ == 0 && FindNewline(scanned_, end_) == end_;
}

// Reads one more chunk behind the unread text.
void LineReader::Fill() {
  // Overwrites the line returned last. With begin_ 100 and end_ 130, the 30 unread bytes move to
  // offset 0 and end_ becomes 30.
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    scanned_ -= begin_;
    begin_ = 0;
  }
  if (buffer_.size() - end_ < kChunk) buffer_.resize(end_ + kChunk);
  const ssize_t got = WaitingRead(fd_, buffer_.data() + end_, buffer_.size() - end_);
  if (got < 0) {
    error_ = errno;
    return;
  }
  end_ += static_cast<std::size_t>(got);
  atEnd_ = got == 0;
}

}  // namespace wirepeek

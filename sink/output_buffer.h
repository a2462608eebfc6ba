#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "sink/output_device.h"

namespace wirepeek {

// A fixed buffer in front of a device. Appends are inline copies; only an
// append that does not fit makes the one out-of-line call, which fills the
// buffer, hands it to the device whole and goes on. So the device sees
// exactly full buffers, but for the last.
class OutputBuffer {
 public:
  static constexpr std::size_t kCapacity = std::size_t{64} * 1024;
  // The bytes, owned by whoever makes the buffer. Never on the stack: a
  // small stack must still run the program.
  using Storage = std::array<char, kCapacity>;

  OutputBuffer(OutputDevice& device, Storage& storage)
      : data_(storage.data()), cursor_(data_), limit_(data_ + kCapacity), device_(device) {}
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  [[gnu::always_inline]] void Append(std::string_view bytes) {
    if (HasRoom(bytes.size())) {
      Copy(cursor_, bytes);
      cursor_ += bytes.size();
      return;
    }
    AppendSpilling(bytes);
  }
  void Append(char byte) {
    if (cursor_ == limit_) Flush();
    *cursor_++ = byte;
  }

  // Whether `size` bytes fit in place; a writer that has room writes from
  // End() and hands its end back to Commit.
  bool HasRoom(std::size_t size) const { return size <= static_cast<std::size_t>(limit_ - cursor_); }
  char* End() { return cursor_; }
  // REQUIRES: `end` lies between End() and the end of the buffer.
  void Commit(char* end) {
    assert(end >= cursor_ && end <= limit_);
    cursor_ = end;
  }

  // Hands what is buffered to the device.
  void Flush();

 private:
  // Most pieces are a few bytes long: those are copied inline, in two
  // fixed-size moves that may overlap, rather than through a call.
  [[gnu::always_inline]] static void Copy(char* out, std::string_view bytes) {
    const char* in = bytes.data();
    const std::size_t size = bytes.size();
    if (size >= 8 && size <= 16) {
      std::memcpy(out, in, 8);
      std::memcpy(out + size - 8, in + size - 8, 8);
    } else if (size >= 4 && size < 8) {
      std::memcpy(out, in, 4);
      std::memcpy(out + size - 4, in + size - 4, 4);
    } else if (size > 16) {
      std::memcpy(out, in, size);
    } else {
      for (std::size_t i = 0; i < size; ++i) out[i] = in[i];
    }
  }
  [[gnu::noinline]] void AppendSpilling(std::string_view bytes);

  // The buffer, its first free byte and its end: the cursor, not a count,
  // is what every piece writes at.
  char* data_;
  char* cursor_;
  char* limit_;
  OutputDevice& device_;
};

}  // namespace wirepeek

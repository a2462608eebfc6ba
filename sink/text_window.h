#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace wirepeek {

// The first bytes of a packet string, at most kMaxLength, read from a place
// that holds kReach bytes from them (the rest of a frame, most often), so
// that they are checked a word at a time and copied in one block, with no
// loop or branch on their length: a dump's keys and strings come in every
// length, in no order a branch predicts.
class TextWindow {
 public:
  static constexpr std::size_t kReach = 48;
  static constexpr std::size_t kMaxLength = 40;

  // REQUIRES: size <= kMaxLength, and kReach bytes readable at `data`.
  TextWindow(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {
    assert(size <= kMaxLength);
  }

  // Whether every byte is below 0x80.
  bool IsAscii() const {
    std::uint64_t bits = 0;
    for (std::size_t k = 0; k < kWords; ++k) bits |= word(k) & keep(k);
    return (bits & kHighBits) == 0;
  }
  // Whether every byte is printable ASCII, 0x20 to 0x7e, by the marks of
  // ShortText::IsPrintable; bytes past the text read as spaces.
  bool IsPrintable() const {
    std::uint64_t marks = 0;
    for (std::size_t k = 0; k < kWords; ++k) {
      const std::uint64_t w = (word(k) & keep(k)) | (kSpaces & ~keep(k));
      marks |= (w - kSpaces) | (w + kOnes) | w;
    }
    return (marks & kHighBits) == 0;
  }

  // Copies kReach bytes to `out` and returns the end of the text there.
  // REQUIRES: `out` has room for kReach bytes.
  [[gnu::always_inline]] char* CopyTo(char* out) const {
    std::memcpy(out, data_, kReach);
    return out + size_;
  }

 private:
  static constexpr std::size_t kWords = kMaxLength / 8;
  static constexpr std::uint64_t kOnes = 0x0101010101010101;
  static constexpr std::uint64_t kHighBits = 0x8080808080808080;
  static constexpr std::uint64_t kSpaces = 0x20 * kOnes;
  // kMaxLength bytes of 0xff, then as many of 0: the bytes of the text are
  // kept from kMaxLength - size on.
  static constexpr std::array<std::uint8_t, 2 * kMaxLength> kKeep = [] {
    std::array<std::uint8_t, 2 * kMaxLength> keep{};
    for (std::size_t k = 0; k < kMaxLength; ++k) keep[k] = 0xff;
    return keep;
  }();

  std::uint64_t word(std::size_t k) const {
    std::uint64_t w;
    std::memcpy(&w, data_ + 8 * k, 8);
    return w;
  }
  std::uint64_t keep(std::size_t k) const {
    std::uint64_t w;
    std::memcpy(&w, kKeep.data() + kMaxLength - size_ + 8 * k, 8);
    return w;
  }

  const std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace wirepeek

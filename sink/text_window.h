#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/bytes.h"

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
  // The first kMaxLength bytes of `bytes`, or all of them.
  // REQUIRES: Reaches(frame, bytes) for the frame that holds them.
  static TextWindow Shown(Bytes bytes) {
    return TextWindow(bytes.data(), std::min(bytes.size(), kMaxLength));
  }
  // Whether `frame` holds a whole window from the start of `bytes` on.
  // REQUIRES: `bytes` start inside `frame` or at its end.
  static bool Reaches(Bytes frame, Bytes bytes) {
    assert(bytes.data() >= frame.data() && bytes.data() <= frame.data() + frame.size());
    return frame.data() + frame.size() - bytes.data() >= static_cast<std::ptrdiff_t>(kReach);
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

  // Whether a JSON string holds every byte as it is: printable ASCII but
  // the quote and the backslash. Bytes past the text read as spaces.
  bool IsJsonPlain() const {
#if defined(__SSE2__)
    // Sixteen at a time, as this check runs for most keys and strings of
    // a JSON dump: a signed compare takes the controls and every byte from
    // 0x80 at once.
    const __m128i spaces = _mm_set1_epi8(' ');
    __m128i marks = _mm_setzero_si128();
    for (std::size_t k = 0; k < kReach; k += kBlock) {
      const __m128i keep = Load16(kKeep.data() + kMaxLength - size_ + k);
      const __m128i c = _mm_or_si128(_mm_and_si128(keep, Load16(data_ + k)), _mm_andnot_si128(keep, spaces));
      marks = _mm_or_si128(marks,
                           _mm_or_si128(_mm_cmplt_epi8(c, spaces), _mm_cmpeq_epi8(c, _mm_set1_epi8(0x7f))));
      marks = _mm_or_si128(
          marks, _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('"')), _mm_cmpeq_epi8(c, _mm_set1_epi8('\\'))));
    }
    return _mm_movemask_epi8(marks) == 0;
#else
    std::uint64_t marks = 0;
    for (std::size_t k = 0; k < kWords; ++k) {
      const std::uint64_t w = (word(k) & keep(k)) | (kSpaces & ~keep(k));
      marks |= (w - kSpaces) | (w + kOnes) | w | Zeros(w ^ ('"' * kOnes)) | Zeros(w ^ ('\\' * kOnes));
    }
    return (marks & kHighBits) == 0;
#endif
  }

  // Copies kReach bytes to `out` and returns the end of the text there.
  // REQUIRES: `out` has room for kReach bytes.
  // In blocks of 16: as one copy of kReach, the compiler may choose a
  // string move, whose start costs more than the whole copy.
  [[gnu::always_inline]] char* CopyTo(char* out) const {
    for (std::size_t k = 0; k < kReach; k += kBlock) std::memcpy(out + k, data_ + k, kBlock);
    return out + size_;
  }

 private:
  static constexpr std::size_t kWords = kMaxLength / 8;
  static constexpr std::size_t kBlock = 16;
  static_assert(kReach % kBlock == 0);
  static constexpr std::uint64_t kOnes = 0x0101010101010101;
  static constexpr std::uint64_t kHighBits = 0x8080808080808080;
  static constexpr std::uint64_t kSpaces = 0x20 * kOnes;
  // kMaxLength bytes of 0xff, then kReach of 0: the bytes of the text are
  // kept from kMaxLength - size on, over the whole reach.
  static constexpr std::array<std::uint8_t, kMaxLength + kReach> kKeep = [] {
    std::array<std::uint8_t, kMaxLength + kReach> keep{};
    for (std::size_t k = 0; k < kMaxLength; ++k) keep[k] = 0xff;
    return keep;
  }();

#if defined(__SSE2__)
  static __m128i Load16(const std::uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  }
#else
  // The high bit of each zero byte, and maybe of bytes above one: whether
  // any is set is exact.
  static constexpr std::uint64_t Zeros(std::uint64_t w) { return (w - kOnes) & ~w & kHighBits; }
#endif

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

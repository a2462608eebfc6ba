#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace wirepeek {

// A text of at most 16 bytes, seen as the one to four fixed-size words that
// cover it; words may overlap, and none reaches past the text. Most map keys
// and many strings are this short, and so are most pieces of the program's
// own text: they are checked and copied inline, without a loop or a call.
class ShortText {
 public:
  static constexpr std::size_t kMaxLength = 16;

  // REQUIRES: text.size() <= kMaxLength.
  explicit ShortText(std::string_view text) : text_(text) { assert(text.size() <= kMaxLength); }

  // Whether every byte is below 0x80.
  bool IsAscii() const { return (Bits() & kHighBits) == 0; }
  // Whether every byte is printable ASCII, 0x20 to 0x7e: a byte below 0x20
  // borrows, one of 0x7f or more carries or has its high bit, and either
  // marks its word.
  bool IsPrintable() const {
    std::uint64_t marks = 0;
    ForEachWord([&](std::uint64_t word, std::uint64_t fill) {
      word |= fill;  // bytes outside the text read as printable
      marks |= (word - 0x20 * kOnes) | (word + kOnes) | word;
    });
    return (marks & kHighBits) == 0;
  }

  // REQUIRES: `out` has room for text.size() bytes.
  [[gnu::always_inline]] void CopyTo(char* out) const {
    const char* in = text_.data();
    const std::size_t size = text_.size();
    if (size >= 8) {
      Move<8>(out, in);
      Move<8>(out + size - 8, in + size - 8);
    } else if (size >= 4) {
      Move<4>(out, in);
      Move<4>(out + size - 4, in + size - 4);
    } else if (size > 0) {
      out[0] = in[0];
      out[size / 2] = in[size / 2];
      out[size - 1] = in[size - 1];
    }
  }

 private:
  static constexpr std::uint64_t kOnes = 0x0101010101010101;
  static constexpr std::uint64_t kHighBits = 0x8080808080808080;

  template <std::size_t kSize>
  static void Move(char* out, const char* in) {
    std::memcpy(out, in, kSize);
  }
  template <typename Word>
  static std::uint64_t Load(const char* in) {
    Word word;
    std::memcpy(&word, in, sizeof word);
    return word;
  }

  // Every byte of the text ORed together, in some byte of the result.
  std::uint64_t Bits() const {
    std::uint64_t bits = 0;
    ForEachWord([&](std::uint64_t word, std::uint64_t /*fill*/) { bits |= word; });
    return bits;
  }

  // Hands each covering word to `visit`, with a mask of the bytes of the
  // word that lie outside the text (zero in a short word's upper bytes).
  template <typename Visit>
  [[gnu::always_inline]] void ForEachWord(Visit visit) const {
    const char* in = text_.data();
    const std::size_t size = text_.size();
    if (size >= 8) {
      visit(Load<std::uint64_t>(in), 0);
      visit(Load<std::uint64_t>(in + size - 8), 0);
    } else if (size >= 4) {
      const std::uint64_t fill = ~std::uint64_t{0xffffffff} & (0x20 * kOnes);
      visit(Load<std::uint32_t>(in), fill);
      visit(Load<std::uint32_t>(in + size - 4), fill);
    } else if (size > 0) {
      const std::uint64_t fill = ~std::uint64_t{0xff} & (0x20 * kOnes);
      visit(static_cast<unsigned char>(in[0]), fill);
      visit(static_cast<unsigned char>(in[size / 2]), fill);
      visit(static_cast<unsigned char>(in[size - 1]), fill);
    }
  }

  std::string_view text_;
};

}  // namespace wirepeek

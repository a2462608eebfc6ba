#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/utf8.h"
#include "encode/byte_words.h"
#include "encode/json_tokens.h"
#include "encode/string_blocks.h"

namespace wirepeek {

// A cursor over a JSON text, reading the compact forms that --json and jq -c
// write: no white space, strings without escapes or control characters,
// numbers without exponents and of a length no reader limit touches. Each
// read is false, and the cursor stays where it was or anywhere after, at
// anything else: another reader takes over then. Every byte that a read
// takes is checked, so the text may be any bytes.
// (The reads give their results in out-parameters rather than optionals,
// which GCC builds in memory with stores of one width and loads of
// another, and a stall.)
class PlainScan {
 public:
  explicit PlainScan(std::string_view text) : p_(text.data()), end_(p_ + text.size()) {}

  bool AtEnd() const { return p_ == end_; }
  const char* At() const { return p_; }
  bool Take(char c) {
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }
  // The bytes of `word` (a literal), if they come next.
  template <std::size_t N>
  bool Take(const char (&word)[N]) {
    if (static_cast<std::size_t>(end_ - p_) < N - 1 || !ByteWords::Same(p_, word)) return false;
    p_ += N - 1;
    return true;
  }
  // The next byte, or NUL at the end.
  char Peek() const { return p_ == end_ ? '\0' : *p_; }

  // After an opening quote: the string's text, its closing quote taken too.
  // A well-formed UTF-8 sequence goes on with the string, and only a quote
  // ends it.
  [[gnu::always_inline]] bool String(std::string_view& text) {
    const char* p = p_;
    for (;;) {
      p = PlainRunEnd(p);
      if (p == end_ || static_cast<unsigned char>(*p) < 0x80) break;
      const Utf8::Step step = Utf8::Next(std::string_view(p, static_cast<std::size_t>(end_ - p)));
      if (!step.wellFormed) return false;
      p += step.length;
    }
    if (p == end_ || *p != '"') return false;
    text = std::string_view(p_, static_cast<std::size_t>(p - p_));
    p_ = p + 1;
    return true;
  }

  // A string, number, true, false or null: its kind and its text (empty for
  // the literals).
  struct Scalar {
    JsonTokens::Kind kind;
    std::string_view text;
  };
  [[gnu::always_inline]] bool ReadScalar(Scalar& scalar) {
    if (p_ == end_) return false;
    scalar.text = {};
    switch (*p_) {
      case '"':
        ++p_;
        scalar.kind = JsonTokens::Kind::String;
        return String(scalar.text);
      case 't':
        scalar.kind = JsonTokens::Kind::True;
        return Take("true");
      case 'f':
        scalar.kind = JsonTokens::Kind::False;
        return Take("false");
      case 'n':
        scalar.kind = JsonTokens::Kind::Null;
        return Take("null");
      default:
        scalar.kind = JsonTokens::Kind::Number;
        return Number(scalar.text);
    }
  }

  // A number that is an integer of up to 18 digits: its value. False at
  // any other number, which ReadScalar() may still read.
  [[gnu::always_inline]] bool Integer(std::int64_t& value) {
    const bool negative = Take('-');
    const char* const digits = p_;
    // Eight bytes a step, their digits counted and valued at once: no loop
    // over each digit, whose end the processor would guess wrong. (Unsigned,
    // as too many digits may wrap before they are refused.)
    std::uint64_t magnitude = 0;
    for (;;) {
      // One byte a step only near the end, where no word fits.
      if (end_ - p_ < 8) {
        for (; p_ != end_ && *p_ >= '0' && *p_ <= '9'; ++p_)
          magnitude = magnitude * 10 + static_cast<unsigned char>(*p_ - '0');
        break;
      }
      const std::uint64_t word = ByteWords::Load(p_);
      const std::size_t count = ByteWords::FirstFlagged(ByteWords::NonDigits(word));
      if (count > 0) magnitude = magnitude * kPowersOfTen[count] + ByteWords::LeadingDigitsValue(word, count);
      p_ += count;
      if (count < 8) break;
    }
    const auto count = static_cast<std::size_t>(p_ - digits);
    constexpr std::size_t kMostDigits = 18;
    if (count == 0 || count > kMostDigits || (count > 1 && *digits == '0')) return false;
    if (p_ != end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E')) return false;
    const auto signedMagnitude = static_cast<std::int64_t>(magnitude);
    value = negative ? -signedMagnitude : signedMagnitude;
    return true;
  }

 private:
  bool Number(std::string_view& text) {
    const char* const begin = p_;
    Take('-');
    if (!Take('0') && !Digits()) return false;
    if (Take('.') && !Digits()) return false;
    constexpr std::ptrdiff_t kLongest = 300;
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) return false;
    if (p_ - begin > kLongest) return false;
    text = std::string_view(begin, static_cast<std::size_t>(p_ - begin));
    return true;
  }
  // Eight bytes a step, as for quotes.
  bool Digits() {
    const char* p = p_;
    for (; end_ - p >= 8; p += 8) {
      if (const std::uint64_t others = ByteWords::NonDigits(ByteWords::Load(p)); others != 0) {
        p += ByteWords::FirstFlagged(others);
        return Digits(p);
      }
    }
    while (p != end_ && *p >= '0' && *p <= '9') ++p;
    return Digits(p);
  }
  // Up to `p`: whether there was any digit.
  bool Digits(const char* p) {
    const bool any = p != p_;
    p_ = p;
    return any;
  }

  // The first byte from `p` on that is a quote, a backslash, a control
  // character or not ASCII, or the end: sixteen bytes a step where the
  // processor compares them at once, then eight, then one.
  [[gnu::always_inline]] const char* PlainRunEnd(const char* p) const {
    if constexpr (StringBlocks::kAvailable) {
      for (; end_ - p >= 16; p += 16) {
        if (const unsigned special = StringBlocks::Special(p); special != 0)
          return p + std::countr_zero(special);
      }
    }
    for (; end_ - p >= 8; p += 8) {
      if (const std::uint64_t special = ByteWords::Special(ByteWords::Load(p)); special != 0)
        return p + ByteWords::FirstFlagged(special);
    }
    while (p != end_ && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) - 0x20U < 0x60) ++p;
    return p;
  }

  static constexpr std::uint64_t kPowersOfTen[] = {1,      10,      100,      1000,     10000,
                                                   100000, 1000000, 10000000, 100000000};

  const char* p_;
  const char* const end_;
};

}  // namespace wirepeek

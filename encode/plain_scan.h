#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "encode/json_tokens.h"

namespace wirepeek {

// Whether a JSON text is plain: it holds no backslash and no control
// character (no escapes, nothing that a string may not hold) and is UTF-8.
// In a plain text the next quote ends a string, so that PlainScan reads it
// without looking at its bytes one by one.
bool IsPlainText(std::string_view text);

// A cursor over a plain JSON text, reading the compact forms that --json and
// jq -c write: no white space, numbers without exponents and of a length no
// reader limit touches. Each read is nothing, and the cursor stays where it
// was or anywhere after, at anything else: another reader takes over then.
class PlainScan {
 public:
  // REQUIRES: IsPlainText(text)
  explicit PlainScan(std::string_view text) : p_(text.data()), end_(p_ + text.size()) {}

  bool AtEnd() const { return p_ == end_; }
  const char* At() const { return p_; }
  bool Take(char c) {
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }

  // After an opening quote: the string's text, its closing quote taken too.
  std::optional<std::string_view> String() {
    const char* const quote = FindQuote(p_);
    if (quote == end_) return std::nullopt;
    const std::string_view text(p_, static_cast<std::size_t>(quote - p_));
    p_ = quote + 1;
    return text;
  }

  // A string, number, true, false or null: its kind and its text (empty for
  // the literals).
  struct Scalar {
    JsonTokens::Kind kind;
    std::string_view text;
  };
  std::optional<Scalar> ReadScalar() {
    if (p_ == end_) return std::nullopt;
    switch (*p_) {
      case '"': {
        ++p_;
        const std::optional<std::string_view> text = String();
        if (!text) return std::nullopt;
        return Scalar{JsonTokens::Kind::String, *text};
      }
      case 't':
        return Literal("true", JsonTokens::Kind::True);
      case 'f':
        return Literal("false", JsonTokens::Kind::False);
      case 'n':
        return Literal("null", JsonTokens::Kind::Null);
      default:
        return Number();
    }
  }

 private:
  // The first quote from `p` on, or end_: eight bytes a step. (The pointer
  // is kept in a local, since a store through a char pointer could change
  // p_.)
  const char* FindQuote(const char* p) const {
    for (; end_ - p >= 8; p += 8) {
      if (const std::uint64_t quotes = QuoteBytes(p); quotes != 0) return p + std::countr_zero(quotes) / 8;
    }
    while (p != end_ && *p != '"') ++p;
    return p;
  }
  // A flag in the top bit of each of the eight bytes at `p` (the first in
  // the lowest) that is a quote. A flag may be wrong only above a right
  // one, so the lowest is always right.
  static std::uint64_t QuoteBytes(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    constexpr std::uint64_t kLow = 0x0101010101010101;
    constexpr std::uint64_t kHigh = 0x8080808080808080;
    const std::uint64_t x = word ^ (kLow * '"');
    return (x - kLow) & ~x & kHigh;
  }

  std::optional<Scalar> Literal(std::string_view word, JsonTokens::Kind kind) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
      return std::nullopt;
    p_ += word.size();
    return Scalar{kind, {}};
  }

  std::optional<Scalar> Number() {
    const char* const begin = p_;
    Take('-');
    if (!Take('0') && !Digits()) return std::nullopt;
    if (Take('.') && !Digits()) return std::nullopt;
    constexpr std::ptrdiff_t kLongest = 300;
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) return std::nullopt;
    if (p_ - begin > kLongest) return std::nullopt;
    return Scalar{JsonTokens::Kind::Number, std::string_view(begin, static_cast<std::size_t>(p_ - begin))};
  }
  bool Digits() {
    const char* p = p_;
    while (p != end_ && *p >= '0' && *p <= '9') ++p;
    const bool any = p != p_;
    p_ = p;
    return any;
  }

  const char* p_;
  const char* const end_;
};

}  // namespace wirepeek

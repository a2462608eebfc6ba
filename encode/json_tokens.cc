#include "encode/json_tokens.h"

// The reader's SSE2 scans for the ends of strings and of white space: SSE2
// is in every x86-64 processor.
#if defined(__SSE2__)
#define RAPIDJSON_SSE2
#endif
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <bit>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "base/utf8.h"
#include "encode/error_text.h"

namespace wirepeek {

// The reader's events, each appended as a token. The parse is in place, so
// every text lies in the JSON text itself.
class JsonTokenHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, JsonTokenHandler> {
 public:
  explicit JsonTokenHandler(JsonTokens& tokens) : t_(tokens) {}

  bool Null() { return Add(JsonTokens::Kind::Null); }
  bool Bool(bool value) { return Add(value ? JsonTokens::Kind::True : JsonTokens::Kind::False); }
  bool RawNumber(const char* text, rapidjson::SizeType length, bool /*copy*/) {
    return AddText(JsonTokens::Kind::Number, text, length);
  }
  bool String(const char* text, rapidjson::SizeType length, bool /*copy*/) {
    return AddText(JsonTokens::Kind::String, text, length);
  }
  bool Key(const char* text, rapidjson::SizeType length, bool /*copy*/) {
    return AddText(JsonTokens::Kind::Key, text, length);
  }
  bool StartObject() { return Open(JsonTokens::Kind::Object); }
  bool EndObject(rapidjson::SizeType count) { return Close(count); }
  bool StartArray() { return Open(JsonTokens::Kind::Array); }
  bool EndArray(rapidjson::SizeType count) { return Close(count); }

 private:
  // The text is shorter than 4 GiB and each token takes a byte of it at
  // least, so that positions and offsets fit 32 bits.
  bool Add(JsonTokens::Kind kind) { return AddText(kind, t_.text_.data(), 0); }
  bool AddText(JsonTokens::Kind kind, const char* text, rapidjson::SizeType length) {
    t_.AddToken(kind, text, length);
    return true;
  }
  bool Open(JsonTokens::Kind kind) {
    t_.open_.push_back(static_cast<std::uint32_t>(t_.tokens_.size()));
    return Add(kind);
  }
  bool Close(rapidjson::SizeType count) {
    JsonTokens::Token& container = t_.tokens_[t_.open_.back()];
    t_.open_.pop_back();
    container.count = count;
    container.end = static_cast<std::uint32_t>(t_.tokens_.size());
    return true;
  }

  JsonTokens& t_;
};

namespace {

// The offset of the first NUL byte or ill-formed UTF-8 sequence.
std::optional<std::size_t> FirstNulOrInvalidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // Eight ASCII bytes without a NUL at a time.
    if (i + 8 <= text.size()) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, 8);
      constexpr std::uint64_t kLow = 0x0101010101010101;
      constexpr std::uint64_t kHigh = 0x8080808080808080;
      if (((word | ((word - kLow) & ~word)) & kHigh) == 0) {
        i += 8;
        continue;
      }
    }
    if (text[i] == '\0') return i;
    const Utf8::Step step = Utf8::Next(text.substr(i));
    if (!step.wellFormed) return i;
    i += step.length;
  }
  return std::nullopt;
}

}  // namespace

bool JsonTokens::Parse(std::string_view json, Route route) {
  tokens_.clear();
  open_.clear();
  error_.clear();
  if (json.size() >= std::numeric_limits<std::uint32_t>::max()) {
    error_ = "line longer than 4 GiB";
    return false;
  }
  // The flat scan checks the UTF-8 of its strings, and takes no NUL.
  text_.assign(json);
  if (route == Route::Any && ParseFlat()) return true;
  tokens_.clear();
  // The parse in place stops at a NUL, which JSON text never holds; and
  // the text is checked to be UTF-8 here, in one pass, so that the reader
  // can scan its strings a block at a time.
  if (const std::optional<std::size_t> bad = FirstNulOrInvalidUtf8(json)) {
    error_ = ErrorText::Joined({"not JSON: ", json[*bad] == '\0' ? "a NUL byte" : "invalid UTF-8",
                                " at column ", std::to_string(*bad + 1)});
    return false;
  }
  return ParseWithReader();
}

// {"name":scalar,...} with no white space, strings without escapes or
// control characters, numbers without exponents and of a length no reader
// limit touches: each method false, for the reader to take over, at
// anything else.
class FlatScan {
 public:
  explicit FlatScan(JsonTokens& tokens)
      : t_(tokens), p_(tokens.text_.data()), end_(p_ + tokens.text_.size()) {}

  bool Object() {
    if (!Take('{')) return false;
    t_.AddToken(JsonTokens::Kind::Object, p_ - 1, 0);
    std::uint32_t members = 0;
    if (!Take('}')) {
      do {
        if (!Take('"') || !String(JsonTokens::Kind::Key) || !Take(':') || !Scalar()) return false;
        ++members;
      } while (Take(','));
      if (!Take('}')) return false;
    }
    t_.tokens_[0].count = members;
    t_.tokens_[0].end = static_cast<std::uint32_t>(t_.tokens_.size());
    return p_ == end_;
  }

 private:
  bool Take(char c) {
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }

  bool Scalar() {
    if (p_ == end_) return false;
    switch (*p_) {
      case '"':
        ++p_;
        return String(JsonTokens::Kind::String);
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

  // After the opening quote, up to and past the closing one. Eight bytes a
  // step: the first that is a quote, a backslash or a control character
  // ends the scan, and only a quote ends the string. (The pointer is kept
  // in a local, since a store through a char pointer could change p_.)
  bool String(JsonTokens::Kind kind) {
    const char* const begin = p_;
    const char* p = p_;
    for (;;) {
      while (end_ - p >= 8) {
        const std::uint64_t special = SpecialBytes(p);
        if (special != 0) {
          p += std::countr_zero(special) / 8;
          break;
        }
        p += 8;
      }
      if (end_ - p < 8) {
        while (p != end_ && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) - 0x20U < 0x60) ++p;
      }
      if (p == end_ || static_cast<unsigned char>(*p) < 0x80) break;
      // Not ASCII: a well-formed UTF-8 sequence goes on with the string.
      const Utf8::Step step = Utf8::Next(std::string_view(p, static_cast<std::size_t>(end_ - p)));
      if (!step.wellFormed) return false;
      p += step.length;
    }
    if (p == end_ || *p != '"') return false;
    t_.AddToken(kind, begin, static_cast<std::size_t>(p - begin));
    p_ = p + 1;
    return true;
  }
  // A flag in the top bit of each of the eight bytes at `p` (the first in
  // the lowest) that is a quote, a backslash, below 0x20 or not ASCII. A
  // flag may be wrong only above a right one, so the lowest is always right.
  static std::uint64_t SpecialBytes(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    constexpr std::uint64_t kLow = 0x0101010101010101;
    constexpr std::uint64_t kHigh = 0x8080808080808080;
    const auto below = [&](std::uint64_t byte) { return (word - kLow * byte) & ~word & kHigh; };
    const auto equal = [&](std::uint64_t byte) {
      const std::uint64_t x = word ^ (kLow * byte);
      return (x - kLow) & ~x & kHigh;
    };
    return equal('"') | equal('\\') | below(0x20) | (word & kHigh);
  }

  bool Literal(std::string_view word, JsonTokens::Kind kind) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
      return false;
    t_.AddToken(kind, p_, 0);
    p_ += word.size();
    return true;
  }

  bool Number() {
    const char* const begin = p_;
    Take('-');
    if (!Take('0') && !Digits()) return false;
    if (Take('.') && !Digits()) return false;
    constexpr std::ptrdiff_t kLongest = 300;
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) return false;
    if (p_ - begin > kLongest) return false;
    t_.AddToken(JsonTokens::Kind::Number, begin, static_cast<std::size_t>(p_ - begin));
    return true;
  }
  bool Digits() {
    const char* p = p_;
    while (p != end_ && *p >= '0' && *p <= '9') ++p;
    const bool any = p != p_;
    p_ = p;
    return any;
  }

  JsonTokens& t_;
  const char* p_;
  const char* const end_;
};

bool JsonTokens::ParseFlat() { return FlatScan(*this).Object(); }

// REQUIRES: text_ holds the text, not yet parsed in place.
bool JsonTokens::ParseWithReader() {
  // Iterative, so that nesting costs heap and not stack; in place, so that
  // no text is copied; numbers as their text.
  constexpr unsigned kFlags =
      rapidjson::kParseIterativeFlag | rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag;
  rapidjson::InsituStringStream stream(text_.data());
  JsonTokenHandler handler(*this);
  const rapidjson::ParseResult result = reader_.Parse<kFlags>(stream, handler);
  if (!result.IsError()) return true;
  error_ = ErrorText::Joined({"not JSON: ", rapidjson::GetParseError_En(result.Code()), " at column ",
                              std::to_string(result.Offset() + 1)});
  return false;
}

}  // namespace wirepeek

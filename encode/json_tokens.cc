#include "encode/json_tokens.h"

// The reader's SSE2 scans for the ends of strings and of white space: SSE2
// is in every x86-64 processor.
#if defined(__SSE2__)
#define RAPIDJSON_SSE2
#endif
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "base/utf8.h"
#include "encode/error_text.h"
#include "encode/plain_scan.h"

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
  bool Add(JsonTokens::Kind kind) { return AddText(kind, t_.base_, 0); }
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
  // The flat scan leaves the text as it is, so that it needs no copy.
  base_ = json.data();
  if (route == Route::Any && ParseFlat(json)) return true;
  tokens_.clear();
  // The parse in place stops at a NUL, which JSON text never holds; and
  // the text is checked to be UTF-8 here, in one pass, so that the reader
  // can scan its strings a block at a time.
  if (const std::optional<std::size_t> bad = FirstNulOrInvalidUtf8(json)) {
    error_ = ErrorText::Joined({"not JSON: ", json[*bad] == '\0' ? "a NUL byte" : "invalid UTF-8",
                                " at column ", std::to_string(*bad + 1)});
    return false;
  }
  text_.assign(json);
  base_ = text_.data();
  return ParseWithReader();
}

// {"name":scalar,...} in the compact forms that PlainScan reads; false, for
// the reader to take over, at anything else.
class FlatScan {
 public:
  FlatScan(JsonTokens& tokens, std::string_view json) : t_(tokens), scan_(json) {}

  bool Object() {
    if (!scan_.Take('{')) return false;
    t_.AddToken(JsonTokens::Kind::Object, scan_.At() - 1, 0);
    std::uint32_t members = 0;
    if (!scan_.Take('}')) {
      do {
        std::string_view key;
        if (!scan_.Take('"') || !scan_.String(key) || !scan_.Take(':')) return false;
        t_.AddToken(JsonTokens::Kind::Key, key.data(), key.size());
        PlainScan::Scalar value{};
        if (!scan_.ReadScalar(value)) return false;
        t_.AddToken(value.kind, value.text.data(), value.text.size());
        ++members;
      } while (scan_.Take(','));
      if (!scan_.Take('}')) return false;
    }
    t_.tokens_[0].count = members;
    t_.tokens_[0].end = static_cast<std::uint32_t>(t_.tokens_.size());
    return scan_.AtEnd();
  }

 private:
  JsonTokens& t_;
  PlainScan scan_;
};

bool JsonTokens::ParseFlat(std::string_view json) { return FlatScan(*this, json).Object(); }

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

#include "encode/json_tokens.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <limits>

#include "encode/error_text.h"

namespace wirepeek {

// The reader's events, each appended as a token.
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
  // The positions of tokens and text are 32-bit: a longer line is refused.
  bool Fits(std::size_t more) const {
    constexpr std::size_t kMost = std::numeric_limits<std::uint32_t>::max();
    return t_.tokens_.size() < kMost && t_.text_.size() + more <= kMost;
  }
  bool Add(JsonTokens::Kind kind) {
    if (!Fits(0)) return false;
    const auto next = static_cast<std::uint32_t>(t_.tokens_.size() + 1);
    t_.tokens_.push_back({kind, 0, next, 0, 0});
    return true;
  }
  bool AddText(JsonTokens::Kind kind, const char* text, rapidjson::SizeType length) {
    if (!Fits(length)) return false;
    const auto begin = static_cast<std::uint32_t>(t_.text_.size());
    t_.text_.append(text, length);
    const auto next = static_cast<std::uint32_t>(t_.tokens_.size() + 1);
    t_.tokens_.push_back({kind, 0, next, begin, length});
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

bool JsonTokens::Parse(std::string_view json) {
  tokens_.clear();
  text_.clear();
  open_.clear();
  error_.clear();
  // Iterative, so that nesting costs heap and not stack; numbers as their
  // text; strings checked to be UTF-8.
  constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag |
                              rapidjson::kParseValidateEncodingFlag;
  rapidjson::MemoryStream stream(json.data(), json.size());
  JsonTokenHandler handler(*this);
  rapidjson::Reader reader;
  const rapidjson::ParseResult result = reader.Parse<kFlags>(stream, handler);
  if (!result.IsError()) return true;
  if (result.Code() == rapidjson::kParseErrorTermination) {
    error_ = "line too long";
  } else {
    error_ = ErrorText::Joined({"not JSON: ", rapidjson::GetParseError_En(result.Code()), " at column ",
                                std::to_string(result.Offset() + 1)});
  }
  return false;
}

}  // namespace wirepeek

#pragma once

#include <rapidjson/reader.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wirepeek {

// One JSON text as a flat list of its tokens in document order, each
// container followed by its elements (an object's as key, value, key, ...).
// Numbers keep their text, so that an integer and a float stay apart and
// each is converted at the width it is meant for. Parsing is iterative:
// any depth of nesting reads without a deep machine stack.
class JsonTokens {
 public:
  // A Key is an object member's name; a String is a value.
  enum class Kind : std::uint8_t { Null, False, True, Number, String, Key, Array, Object };
  struct Token {
    Kind kind;
    // Elements (or members) of a container.
    std::uint32_t count;
    // One past the container's last token; the token itself after it for a scalar.
    std::uint32_t end;
    // The text of a number or a string (unescaped), in Text().
    std::uint32_t textBegin;
    std::uint32_t textLength;
  };

  // Which parser reads a text: a flat object of scalars in the compact form
  // that --json and jq -c write is read by a scan of its own, which leaves
  // anything else (nesting, escapes, white space, exponents) to the reader;
  // both give the same tokens.
  enum class Route : std::uint8_t { Any, Reader };
  // Reads `json`, one whole JSON text; on failure, a message such as
  // "not JSON: Missing a colon after a name of object member at column 7".
  bool Parse(std::string_view json, Route route = Route::Any);
  const std::string& Error() const { return error_; }
  // Holds one scalar that a caller read itself, as the only token.
  void HoldScalar(Kind kind, std::string_view text) {
    base_ = text.data();
    tokens_.clear();
    tokens_.push_back({kind, 0, 1, 0, static_cast<std::uint32_t>(text.size())});
  }

  const std::vector<Token>& Tokens() const { return tokens_; }
  // Valid while the text given to Parse() is.
  std::string_view Text(const Token& token) const {
    return std::string_view(base_ + token.textBegin, token.textLength);
  }

 private:
  friend class JsonTokenHandler;
  friend class FlatScan;

  bool ParseFlat(std::string_view json);
  bool ParseWithReader();
  void AddToken(Kind kind, const char* text, std::size_t length) {
    const auto next = static_cast<std::uint32_t>(tokens_.size() + 1);
    const auto begin = static_cast<std::uint32_t>(text - base_);
    tokens_.push_back({kind, 0, next, begin, static_cast<std::uint32_t>(length)});
  }

  std::vector<Token> tokens_;
  // Where the tokens' texts lie: the JSON text itself for the flat scan,
  // text_ for the reader.
  const char* base_ = nullptr;
  // A copy of the JSON text, which the reader unescapes in place.
  std::string text_;
  std::vector<std::uint32_t> open_;  // the containers not yet closed
  std::string error_;
  // Kept from line to line, with the room its stack has grown to.
  rapidjson::Reader reader_;
};

}  // namespace wirepeek

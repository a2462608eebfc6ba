#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace wirepeek {

// What is wrong with a message of a HAR export, as data: each renderer
// phrases its own line, with AppendMessage's text.
struct HarProblem {
  enum class Kind : std::uint8_t {
    NotAnObject,  // the element of _webSocketMessages is no object
    Missing,      // it has no `member`
    WrongType,    // its `member` is not of the member's type
    OutOfRange,   // its `member` holds no value the member can take
  };
  enum class Member : std::uint8_t { None, Type, Time, Opcode, Data };

  Kind kind;
  Member member;
};

// "HAR message has no 'data'": the text after a line's "Error: ", and
// JSON's message.
void AppendMessage(HarProblem problem, std::string& out);

// One binary WebSocket message of a HAR export (opcode 2), or one whose
// opcode could not be read, as the browser recorded it. Views point into the
// text handed to ReadHar.
struct HarMessage {
  enum class From { Page, Server };

  std::string_view url;  // the connection's request URL
  std::size_t index;     // place in the entry's _webSocketMessages, from 0
  // Each member only when present and of its type (and range).
  std::optional<From> from;                      // "type": "send" or "receive"
  std::optional<std::int64_t> unixMicroseconds;  // "time", seconds since 1970
  std::optional<std::string_view> data;          // "data", the Base64 text
  // What is wrong with the message, when anything is.
  std::optional<HarProblem> problem;
};

// Receives the messages in file order: entries, then each entry's messages.
class HarMessageVisitor {
 public:
  virtual void Message(const HarMessage& message) = 0;

 protected:
  ~HarMessageVisitor() = default;
};

// What makes a file unreadable as a HAR, such as "not JSON: Invalid value
// at byte offset 12" or "not a HAR: 'log.entries[2]' is not an object".
struct HarFault {
  std::string what;
};

// NUL bytes that must follow the text handed to ReadHar: the in-place
// parse stops at the first NUL.
inline constexpr std::size_t kHarPadding = 1;

// Reads HAR 1.2 JSON (RFC 8259, UTF-8, an optional byte order mark) and
// hands every binary WebSocket message of the `_webSocketMessages` arrays
// that Chromium-based browsers write to `visitor` as soon as it is complete;
// text messages, and entries without WebSocket messages, are skipped.
// `text` is parsed in place, so it must be followed by kHarPadding NUL
// bytes, and the messages' views point into it. Memory beyond `text` is bounded by
// the nesting depth, plus the messages of an entry whose URL comes after
// them.
std::optional<HarFault> ReadHar(std::span<char> text, HarMessageVisitor& visitor);

}  // namespace wirepeek

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "encode/byte_words.h"
#include "encode/number_text.h"

namespace wirepeek {

// The members of a message object that the encoder reads, by name; any
// other member is ignored.
enum MessageField : std::uint8_t {
  kLine,
  kKind,
  kTopic,
  kTicks,
  kCode,
  kType,
  kValue,
  kInvalidUtf8,
  kFieldCount
};
inline constexpr std::array<std::string_view, kFieldCount> kFieldNames = {
    "line", "kind", "topic", "ticks", "code", "type", "value", "invalid_utf8",
};

// Whether `text` is `word`: a comparison of a fixed size, which the
// compiler makes in a load or two.
template <std::size_t N>
bool IsWord(std::string_view text, const char (&word)[N]) {
  return text.size() == N - 1 && ByteWords::Same(text.data(), word);
}

// The field a member name stands for, or kFieldCount: by its length and a
// letter, then one comparison.
inline MessageField FieldOf(std::string_view name) {
  switch (name.size()) {
    case 4:
      switch (name[0]) {
        case 'l':
          return IsWord(name, "line") ? kLine : kFieldCount;
        case 'k':
          return IsWord(name, "kind") ? kKind : kFieldCount;
        case 'c':
          return IsWord(name, "code") ? kCode : kFieldCount;
        case 't':
          return IsWord(name, "type") ? kType : kFieldCount;
        default:
          return kFieldCount;
      }
    case 5:
      switch (name[1]) {
        case 'o':
          return IsWord(name, "topic") ? kTopic : kFieldCount;
        case 'i':
          return IsWord(name, "ticks") ? kTicks : kFieldCount;
        case 'a':
          return IsWord(name, "value") ? kValue : kFieldCount;
        default:
          return kFieldCount;
      }
    case 12:
      return IsWord(name, "invalid_utf8") ? kInvalidUtf8 : kFieldCount;
    default:
      return kFieldCount;
  }
}

// The kinds of object that --json writes.
enum class MessageKind : std::uint8_t { Update, RttRequest, RttResponse, Error, Unknown };
inline MessageKind KindOf(std::string_view kind) {
  if (IsWord(kind, "update")) return MessageKind::Update;
  if (IsWord(kind, "rtt request")) return MessageKind::RttRequest;
  if (IsWord(kind, "rtt response")) return MessageKind::RttResponse;
  if (IsWord(kind, "error")) return MessageKind::Error;
  return MessageKind::Unknown;
}

// The value of an integer field's number text: in the signed or else, with
// `unsignedToo`, the unsigned 64-bit range (then as its bits).
inline bool ReadIntegerField(std::string_view number, bool unsignedToo, std::int64_t& value) {
  // Each read takes only an integer's text.
  if (NumberText::ReadInteger(number, value)) return true;
  std::uint64_t large = 0;
  if (!unsignedToo || !NumberText::ReadInteger(number, large)) return false;
  value = static_cast<std::int64_t>(large);
  return true;
}

// What a message object says, once its members are found and its integers
// read: where the checks of the fields against each other and the writing
// of the message start. The kind and the integers are left unset until a
// read sets them, so that a line does not pay for clearing them: they are
// read only after a read that succeeded.
struct MessageParts {
  std::optional<std::int64_t> group;  // "line", when grouped
  // A message's kind (or Error), and its text.
  MessageKind kind;
  std::string_view kindText;
  std::int64_t topic;
  std::int64_t ticks;
  std::int64_t code;
  // "type", when given: its text, or empty when it is no string (an empty
  // name names no code).
  std::optional<std::string_view> type;
  // The tokens of "value" and "invalid_utf8", when given.
  std::optional<std::uint32_t> value;
  std::optional<std::uint32_t> invalidUtf8;
};

}  // namespace wirepeek

#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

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

// The field a member name stands for, or kFieldCount: by its length and a
// letter, then one whole comparison.
inline MessageField FieldOf(std::string_view name) {
  const auto is = [&](MessageField field) {
    return std::memcmp(name.data(), kFieldNames[field].data(), name.size()) == 0 ? field : kFieldCount;
  };
  switch (name.size()) {
    case 4:
      switch (name[0]) {
        case 'l':
          return is(kLine);
        case 'k':
          return is(kKind);
        case 'c':
          return is(kCode);
        case 't':
          return is(kType);
        default:
          return kFieldCount;
      }
    case 5:
      switch (name[1]) {
        case 'o':
          return is(kTopic);
        case 'i':
          return is(kTicks);
        case 'a':
          return is(kValue);
        default:
          return kFieldCount;
      }
    case 12:
      return is(kInvalidUtf8);
    default:
      return kFieldCount;
  }
}

// The value of an integer field's number text: in the signed or else, with
// `unsignedToo`, the unsigned 64-bit range (then as its bits).
inline std::optional<std::int64_t> IntegerOf(std::string_view number, bool unsignedToo) {
  // Each read takes only an integer's text.
  if (const std::optional<std::int64_t> small = NumberText::ReadInt64(number)) return small;
  if (const std::optional<std::uint64_t> large = NumberText::ReadUInt64(number); large && unsignedToo)
    return static_cast<std::int64_t>(*large);
  return std::nullopt;
}

// What a message object says, once its members are found and its integers
// read: where the checks of the fields against each other and the writing
// of the message start.
struct MessageParts {
  std::optional<std::int64_t> group;  // "line", when grouped
  // "update", "rtt request" or "rtt response".
  std::string_view kind;
  std::int64_t topic = 0;
  std::int64_t ticks = 0;
  std::int64_t code = 0;
  // "type", when given: its text, or empty when it is no string (an empty
  // name names no code).
  std::optional<std::string_view> type;
  // The tokens of "value" and "invalid_utf8", when given.
  std::optional<std::uint32_t> value;
  std::optional<std::uint32_t> invalidUtf8;
};

}  // namespace wirepeek

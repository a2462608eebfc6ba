#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/bytes.h"
#include "msgpack/big_endian.h"
#include "msgpack/message_pack_code.h"
#include "msgpack/message_pack_type.h"
#include "walk/token_role.h"

namespace wirepeek {

// One line of the annotated dump: a token as the walk read it (or met it),
// with what it holds, decoded again from its own bytes.
struct DumpedToken {
  enum class Value : std::uint8_t {
    Signed,
    Unsigned,
    Float32,
    Float64,
    Nil,
    Boolean,
    String,
    Binary,
    Array,
    Map,
    NotRead
  };

  std::int32_t offset;
  // The token's own bytes as shown: all of them, or for a token met but not
  // read, as many of them as the frame holds.
  Bytes bytes;
  // For a message or a non-empty container, the bytes from its header to the
  // end of what the walk read of it; TokenExtents::kCut when a fatal error
  // cut it short, kUnmeasured past where the walk ahead stopped. The token's own length otherwise.
  std::int32_t extent;
  TokenRole role;
  std::int32_t depth;          // of nesting in the whole message: 0 for a message
  std::int32_t message;        // from 1
  std::int32_t payloadOffset;  // inside a raw payload, the offset in it; else -1
  Bytes key;                   // for a keyed value, its key

  Value value;
  std::int64_t integer;  // Signed; Boolean as 0 or 1
  std::uint64_t unsignedInteger;
  double float64;
  float float32;
  std::uint32_t count;  // Array and Map
  Bytes data;           // String and Binary

  std::uint8_t Code() const { return bytes[0]; }
  std::string_view FormatName() const { return MessagePackCode::NameByCode[Code()]; }
  bool IsOpening() const { return (value == Value::Array || value == Value::Map) && count > 0; }
};

namespace DumpedTokens {

// The length of the token whose code stands at `at`, so far as `frame`
// holds it: for an extension, which the walk never reads, and (never used),
// which is one byte.
inline Bytes UnreadBytes(Bytes frame, std::size_t at) {
  const std::uint8_t code = frame[at];
  const std::size_t left = frame.size() - at;
  std::size_t length = 1;
  if (code >= 0xd4 && code <= 0xd8) {
    length = 2 + (std::size_t{1} << (code - 0xd4));
  } else if (code >= 0xc7 && code <= 0xc9) {
    const std::size_t width = std::size_t{1} << (code - 0xc7);
    length = 1 + width + 1;
    if (left >= 1 + width) {
      std::size_t data = 0;
      for (std::size_t k = 0; k < width; ++k) data = data << 8 | frame[at + 1 + k];
      length += data;
    }
  }
  return frame.subspan(at, std::min(length, left));
}

// What a token that the walk read holds: its bytes are all there. `type`
// is the one its code names, as the walk hands it on: where the walk has
// just switched on it, the switch here is on a known value and folds away.
[[gnu::always_inline]] inline void Decode(DumpedToken& token, MessagePackType type) {
  using Value = DumpedToken::Value;
  const Bytes bytes = token.bytes;
  const std::uint8_t code = bytes[0];
  assert(type == MessagePackCode::TypeByCode[code]);
  // The big-endian payload of 1, 2, 4 or 8 bytes after the code.
  const auto load = [&](std::size_t width) -> std::uint64_t {
    const std::uint8_t* payload = bytes.data() + 1;
    switch (width) {
      case 1:
        return payload[0];
      case 2:
        return MessagePackPrimitives::LoadBigEndian<std::uint16_t>(payload);
      case 4:
        return MessagePackPrimitives::LoadBigEndian<std::uint32_t>(payload);
      default:
        return MessagePackPrimitives::LoadBigEndian<std::uint64_t>(payload);
    }
  };
  // The width of the length after a str, bin, array or map code.
  const auto lengthWidth = [&](std::uint8_t first8) -> std::size_t {
    return std::size_t{1} << (code - first8);
  };
  switch (type) {
    case MessagePackType::Integer:
      if (code <= 0x7f || code >= 0xe0) {
        token.value = Value::Signed;
        token.integer = static_cast<std::int8_t>(code);
      } else if (code <= 0xcf) {
        token.value = Value::Unsigned;
        token.unsignedInteger = load(std::size_t{1} << (code - 0xcc));
      } else {
        const std::size_t width = std::size_t{1} << (code - 0xd0);
        const int shift = 64 - 8 * static_cast<int>(width);
        token.value = Value::Signed;
        token.integer = static_cast<std::int64_t>(load(width) << shift) >> shift;
      }
      return;
    case MessagePackType::Nil:
      token.value = Value::Nil;
      return;
    case MessagePackType::Boolean:
      token.value = Value::Boolean;
      token.integer = code == 0xc3 ? 1 : 0;
      return;
    case MessagePackType::Float:
      if (code == 0xca) {
        token.value = Value::Float32;
        token.float32 = std::bit_cast<float>(static_cast<std::uint32_t>(load(4)));
      } else {
        token.value = Value::Float64;
        token.float64 = std::bit_cast<double>(load(8));
      }
      return;
    case MessagePackType::String:
    case MessagePackType::Binary: {
      const bool string = (code & 0xe0) == 0xa0 || (code >= 0xd9 && code <= 0xdb);
      token.value = string ? Value::String : Value::Binary;
      std::size_t header = 1;
      if ((code & 0xe0) != 0xa0) header += lengthWidth(string ? 0xd9 : 0xc4);
      token.data = bytes.subspan(header);
      return;
    }
    case MessagePackType::Array:
    case MessagePackType::Map: {
      const bool map = type == MessagePackType::Map;
      token.value = map ? Value::Map : Value::Array;
      if ((code & 0xe0) == 0x80) {
        token.count = code & 0x0f;
      } else {
        token.count = static_cast<std::uint32_t>(load(lengthWidth(map ? 0xdd : 0xdb)));
      }
      return;
    }
    default:
      token.value = Value::NotRead;
      return;
  }
}

// The same, of the type its code names.
inline void Decode(DumpedToken& token) { Decode(token, MessagePackCode::TypeByCode[token.bytes[0]]); }

}  // namespace DumpedTokens

}  // namespace wirepeek

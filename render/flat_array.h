#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "msgpack/decode_result.h"
#include "msgpack/message_pack_code.h"
#include "msgpack/message_pack_primitives.h"
#include "msgpack/message_pack_type.h"

namespace wirepeek::FlatArray {

// The size of the element token that starts `rest` (not empty) where the
// value walk reads it without a word, however much of it `rest` holds: a
// scalar, a string or a binary. 0 for any other: a container, an extension
// or unknown code, a uint 64 of 2^63 or more.
inline std::size_t ElementSize(Bytes rest) {
  const std::uint8_t code = rest[0];
  std::uint32_t length = 0;
  int header = 0;
  switch (MessagePackCode::TypeByCode[code]) {
    case MessagePackType::Integer:
      if (MessagePackCode::IsFixInt(code)) return 1;
      // A uint 64 of 2^63 or more does not fit the walk's integers.
      if (code == 0xcf && rest.size() >= 2 && rest[1] >= 0x80) return 0;
      return static_cast<std::size_t>(MessagePackCode::FixedWidthTokenSize(code));
    case MessagePackType::Nil:
    case MessagePackType::Boolean:
      return 1;
    case MessagePackType::Float:
      return code == 0xca ? 5 : 9;
    case MessagePackType::String:
      if (MessagePackPrimitives::TryReadStringHeader(rest, length, header) != DecodeResult::Decoded) return 0;
      return static_cast<std::size_t>(header) + length;
    case MessagePackType::Binary:
      if (MessagePackPrimitives::TryReadBinHeader(rest, length, header) != DecodeResult::Decoded) return 0;
      return static_cast<std::size_t>(header) + length;
    default:
      return 0;
  }
}

// The size of the array at the start of `bytes` where it is flat and plain:
// not empty, each element one that ElementSize takes, nothing cut short, as
// the arrays of the array data types are. The walk reads such an array as
// its structure runs, so its end is the one the walk finds. 0 for any other
// value.
inline std::size_t Size(Bytes bytes) {
  std::uint32_t count = 0;
  int header = 0;
  if (MessagePackPrimitives::TryReadArrayHeader(bytes, count, header) != DecodeResult::Decoded ||
      count == 0 || count > 0x7fffffff) {
    return 0;
  }
  auto at = static_cast<std::size_t>(header);
  for (; count > 0; --count) {
    const Bytes rest = bytes.subspan(at);
    if (rest.empty()) return 0;
    const std::size_t size = ElementSize(rest);
    if (size == 0 || size > rest.size()) return 0;
    at += size;
  }
  return at;
}

}  // namespace wirepeek::FlatArray

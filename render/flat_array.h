#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "msgpack/big_endian.h"
#include "msgpack/message_pack_code.h"
#include "msgpack/message_pack_type.h"

namespace wirepeek::FlatArray {

// The size of the array at the start of `bytes` where it is flat and plain:
// not empty, and each element a scalar, string or binary that the value
// walk reads without a word (no extension or unknown code, no uint 64 of
// 2^63 or more, nothing cut short), as the arrays of the array data types
// are. The walk reads such an array as its structure runs, so its end is
// the one the walk finds. 0 for any other value.
inline std::size_t Size(Bytes bytes) {
  if (bytes.empty()) return 0;
  const std::uint8_t* p = bytes.data();
  const std::uint8_t* const limit = p + bytes.size();
  std::uint32_t count = 0;
  if ((*p & 0xf0) == 0x90) {
    count = *p & 0x0f;
    ++p;
  } else if (*p == 0xdc && bytes.size() >= 3) {
    count = MessagePackPrimitives::LoadBigEndian<std::uint16_t>(p + 1);
    p += 3;
  } else if (*p == 0xdd && bytes.size() >= 5) {
    count = MessagePackPrimitives::LoadBigEndian<std::uint32_t>(p + 1);
    p += 5;
  }
  if (count == 0 || count > 0x7fffffff) return 0;
  for (; count > 0; --count) {
    if (p == limit) return 0;
    const std::uint8_t code = *p;
    const auto left = static_cast<std::size_t>(limit - p);
    std::size_t size = 1;
    switch (MessagePackCode::TypeByCode[code]) {
      case MessagePackType::Integer:
        if (MessagePackCode::IsFixInt(code)) break;
        size = static_cast<std::size_t>(MessagePackCode::FixedWidthTokenSize(code));
        // A uint 64 of 2^63 or more does not fit the walk's integers.
        if (left < size || (code == 0xcf && p[1] >= 0x80)) return 0;
        break;
      case MessagePackType::Nil:
      case MessagePackType::Boolean:
        break;
      case MessagePackType::Float:
        size = code == 0xca ? 5 : 9;
        break;
      case MessagePackType::String:
      case MessagePackType::Binary: {
        std::size_t width = 0;
        std::size_t length = code & 0x1f;
        if ((code & 0xe0) != 0xa0) {
          width = std::size_t{1} << (code - (code >= 0xd9 ? 0xd9 : 0xc4));
          if (left < 1 + width) return 0;
          length = width == 1   ? p[1]
                   : width == 2 ? MessagePackPrimitives::LoadBigEndian<std::uint16_t>(p + 1)
                                : MessagePackPrimitives::LoadBigEndian<std::uint32_t>(p + 1);
        }
        size = 1 + width;
        if (left < size || left - size < length) return 0;
        size += length;
        break;
      }
      default:
        return 0;
    }
    if (left < size) return 0;
    p += size;
  }
  return static_cast<std::size_t>(p - bytes.data());
}

}  // namespace wirepeek::FlatArray

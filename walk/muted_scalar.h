#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "msgpack/decode_result.h"
#include "msgpack/message_pack_code.h"
#include "msgpack/message_pack_primitives.h"
#include "walk/data_type.h"

namespace wirepeek::MutedScalar {

// What the typed read of an update's scalar value (data types 0 to 4)
// would do with the bytes at the cursor, told from the token's head alone,
// so that a message that does not print can pass its value by its size: a
// selecting run spends most of its time on such messages.
inline constexpr std::int64_t kFails = 0;  // the read fails: the run ends
inline constexpr std::int64_t kAsk = -1;   // only the read itself can tell

namespace detail {

constexpr std::int64_t NumberSize(Bytes rest, std::uint8_t dataType) {
  const std::uint8_t code = rest[0];
  if (MessagePackCode::IsFixInt(code)) return 1;
  if (MessagePackCode::IsFixedWidthInteger(code)) {
    // An int reads a uint 64 of 2^63 or more as an overflow.
    if (dataType == static_cast<std::uint8_t>(DataType::Int) && code == 0xcf && rest.size() >= 9 &&
        rest[1] >= 0x80) {
      return kAsk;
    }
    return MessagePackCode::FixedWidthTokenSize(code);
  }
  if (dataType == static_cast<std::uint8_t>(DataType::Int)) return kAsk;
  if (code == 0xca) return 5;
  if (code == 0xcb) return 9;
  return kAsk;
}

inline std::int64_t StringSize(Bytes rest) {
  std::uint32_t length = 0;
  int header = 0;
  switch (MessagePackPrimitives::TryReadStringHeader(rest, length, header)) {
    case DecodeResult::Decoded:
      return header + std::int64_t{length};
    case DecodeResult::BufferEmpty:
    case DecodeResult::BufferTooShort:
      return kFails;
    case DecodeResult::CodeMismatch:
      break;
  }
  return kAsk;
}

}  // namespace detail

// The size of the scalar token of `dataType` that starts `rest` when the
// typed read takes it whole; kFails when the read is sure to fail, kAsk for
// other data types and for the forms the read alone judges (a boolean's
// wrong code, a nil for a string, an int's overflow).
inline std::int64_t TokenSize(Bytes rest, std::uint8_t dataType) {
  if (dataType > static_cast<std::uint8_t>(DataType::Str)) return kAsk;
  if (rest.empty()) return kFails;
  std::int64_t size = kAsk;
  switch (static_cast<DataType>(dataType)) {
    case DataType::Boolean:
      if (rest[0] == 0xc2 || rest[0] == 0xc3) size = 1;
      break;
    case DataType::Str:
      size = detail::StringSize(rest);
      break;
    default:
      size = detail::NumberSize(rest, dataType);
      break;
  }
  if (size > static_cast<std::int64_t>(rest.size())) return kFails;
  return size;
}

}  // namespace wirepeek::MutedScalar

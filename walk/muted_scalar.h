#pragma once

#include <array>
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

// The size of each code's token for the data types 0 to 3, by type, where
// the read takes the token whenever it is whole; 0 where only the read can
// tell. One load in place of the code's tests, as every skipped message
// passes here.
constexpr std::array<std::array<std::uint8_t, 256>, 4> kNumberSizes = [] {
  std::array<std::array<std::uint8_t, 256>, 4> sizes{};
  for (unsigned code = 0; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    std::uint8_t number = 0;
    if (MessagePackCode::IsFixInt(byte)) number = 1;
    if (MessagePackCode::IsFixedWidthInteger(byte)) {
      number = static_cast<std::uint8_t>(MessagePackCode::FixedWidthTokenSize(byte));
    }
    const std::uint8_t float32 = byte == 0xca ? 5 : 0;
    const std::uint8_t float64 = byte == 0xcb ? 9 : 0;
    sizes[static_cast<std::size_t>(DataType::Boolean)][code] = byte == 0xc2 || byte == 0xc3 ? 1 : 0;
    sizes[static_cast<std::size_t>(DataType::Float64)][code] = number | float32 | float64;
    sizes[static_cast<std::size_t>(DataType::Int)][code] = number;
    sizes[static_cast<std::size_t>(DataType::Float32)][code] = number | float32 | float64;
  }
  return sizes;
}();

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
  std::int64_t size;
  if (dataType == static_cast<std::uint8_t>(DataType::Str)) {
    size = detail::StringSize(rest);
  } else {
    size = detail::kNumberSizes[dataType][rest[0]];
    if (size == 0) return kAsk;
    // An int reads a uint 64 of 2^63 or more as an overflow.
    if (rest[0] == 0xcf && dataType == static_cast<std::uint8_t>(DataType::Int) && rest.size() >= 9 &&
        rest[1] >= 0x80) {
      return kAsk;
    }
  }
  if (size > static_cast<std::int64_t>(rest.size())) return kFails;
  return size;
}

}  // namespace wirepeek::MutedScalar

#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "msgpack/decode_result.h"

namespace wirepeek::MessagePackPrimitives {

// Reads a fixed-width integer from the first bytes of `source`, most
// significant byte first. False, with 0, when `source` is too short.
template <typename T>
requires std::is_integral_v<T>
constexpr bool TryReadBigEndian(Bytes source, T& value) {
  if (source.size() < sizeof(T)) {
    value = 0;
    return false;
  }
  using Unsigned = std::make_unsigned_t<T>;
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) bits = (bits << 8) | source[i];
  value = static_cast<T>(static_cast<Unsigned>(bits));
  return true;
}

}  // namespace wirepeek::MessagePackPrimitives

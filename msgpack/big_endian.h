#pragma once

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "msgpack/decode_result.h"

namespace wirepeek::MessagePackPrimitives {

namespace detail {

template <typename Unsigned>
Unsigned ByteSwap(Unsigned bits) {
  if constexpr (sizeof(Unsigned) == 1) {
    return bits;
  } else if constexpr (sizeof(Unsigned) == 2) {
    return __builtin_bswap16(bits);
  } else if constexpr (sizeof(Unsigned) == 4) {
    return __builtin_bswap32(bits);
  } else {
    static_assert(sizeof(Unsigned) == 8);
    return __builtin_bswap64(bits);
  }
}

}  // namespace detail

// A fixed-width integer from the `sizeof(T)` bytes at `bytes`, most
// significant byte first: one load and one swap, where a byte loop would
// take a shift and an or for each byte.
template <std::integral T>
T LoadBigEndian(const std::uint8_t* bytes) {
  using Unsigned = std::make_unsigned_t<T>;
  Unsigned bits;
  std::memcpy(&bits, bytes, sizeof bits);
  if constexpr (std::endian::native == std::endian::little) bits = detail::ByteSwap(bits);
  return static_cast<T>(bits);
}

// Reads a fixed-width integer from the first bytes of `source`, most
// significant byte first. False, with 0, when `source` is too short.
template <std::integral T>
bool TryReadBigEndian(Bytes source, T& value) {
  if (source.size() < sizeof(T)) {
    value = 0;
    return false;
  }
  value = LoadBigEndian<T>(source.data());
  return true;
}

}  // namespace wirepeek::MessagePackPrimitives

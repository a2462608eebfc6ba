#pragma once

#include <cstdint>

#include "msgpack/decode_result.h"

namespace wirepeek {

// A run of bytes inside one buffer. Positions count from the start of that
// whole buffer, so a slice still knows where it lies in the decoded packet.
struct ReadOnlySequence {
  const std::uint8_t* buffer;  // byte 0 of the whole buffer
  std::int32_t start;
  std::int32_t length;

  Bytes Span() const { return Bytes(buffer + start, static_cast<std::size_t>(length)); }
};

}  // namespace wirepeek

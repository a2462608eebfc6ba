#pragma once

#include <cstdint>

#include "base/bytes.h"

namespace wirepeek {

// The outcome of every token decoder.
enum class DecodeResult : std::uint8_t {
  Decoded,         // the whole token was there; value and token size are valid
  CodeMismatch,    // the decoder does not accept this code
  BufferEmpty,     // no byte at all
  BufferTooShort,  // the code is accepted but its fixed payload is cut off
};

}  // namespace wirepeek

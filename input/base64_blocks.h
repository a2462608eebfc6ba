#pragma once

#include <cstddef>
#include <cstdint>

namespace wirepeek {

// Decodes whole blocks of Base64 alphabet characters (no white space, no
// padding) from the start of `in`, with the widest vector unit this CPU
// has, into `out` from `written` on, which it advances; it stops before the
// first block holding any other character, and while `room` cannot take a
// full vector store. Returns the characters it took, a multiple of 4; none
// on a CPU without the instructions, or for a short text.
std::size_t DecodeBase64Blocks(const std::uint8_t* in, std::size_t size, std::uint8_t* out, std::size_t room,
                               std::size_t& written);

}  // namespace wirepeek

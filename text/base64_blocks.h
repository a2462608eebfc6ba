#pragma once

#include <cstddef>

#include "base/bytes.h"

// Base64 text twelve bytes at a time in vector registers, where the
// processor has the byte shuffle for it (SSSE3, asked of the processor
// when first used, as a plain x86-64 may lack it): sixteen digits in a
// dozen instructions, where the groups of three take about forty.
namespace wirepeek::Base64Blocks {

// Whether Format() writes anything on this processor.
bool Available();

// Writes the digits of the longest run of whole 12-byte blocks at the start
// of `bytes` that leaves 4 more bytes to read behind it (the loads are 16
// bytes wide): 16 digits a block, no padding. Its length in bytes, 0 where
// the kernel is not available.
std::size_t Format(char* out, Bytes bytes);

}  // namespace wirepeek::Base64Blocks

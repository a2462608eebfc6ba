#pragma once

#include <cstdint>
#include <span>

#include "input/operation_status.h"

namespace wirepeek {

// Decodes a whole hexadecimal text, pairs of digits in either case, into
// `destination`, which holds at least 1 byte per 2 input bytes. TAB, LF, CR
// and SPACE are skipped anywhere, also between the two digits of a byte, as
// in Base64. Where a byte may begin, what is pasted from hex tools is
// skipped too: a "0x", "0X", "\x" or "\X" prefix and a ":", "," or "-"
// separator. Any other character, or an odd number of digits, is InvalidData.
// An empty text is Done.
TextDecodeResult DecodeHex(std::span<const std::uint8_t> input, std::span<std::uint8_t> destination);

}  // namespace wirepeek

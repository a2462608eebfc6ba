#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace wirepeek {

// Packet text that is not ASCII, as bytes: the text is read as strict UTF-8
// and each character, as a UTF-16 code unit, stands for its low byte. A
// character above U+FFFF is two code units, a surrogate pair, and so two
// bytes; every ill-formed sequence (overlong forms, encoded surrogates,
// values above U+10FFFF, truncated sequences, stray continuation bytes) is
// U+FFFD, byte 0xFD, one per maximal ill-formed subpart. Locale-free.
// REQUIRES: `out` has room for text.size() bytes, which is always enough.
// Returns the number of bytes stored.
std::size_t LowBytesFromUtf8(std::string_view text, std::uint8_t* out);

}  // namespace wirepeek

#pragma once

#include <string>
#include <string_view>

namespace wirepeek {

// A process argument, which Linux hands over as bytes, as UTF-16 code units.
// Strict UTF-8: every ill-formed sequence (overlong forms, encoded
// surrogates, values above U+10FFFF, truncated sequences, stray continuation
// bytes) becomes U+FFFD, one per maximal ill-formed subpart. Locale-free.
std::u16string Utf16FromUtf8(std::string_view bytes);

}  // namespace wirepeek

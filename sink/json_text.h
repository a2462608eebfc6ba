#pragma once

#include <string_view>

#include "sink/output_buffer.h"

// A JSON string (RFC 8259) for any bytes. They are read as UTF-8: each
// maximal ill-formed subsequence becomes one U+FFFD, so the result is
// always valid UTF-8. The quote, the backslash and every control character
// (C0, DEL and C1) are escaped, so that the text is also safe on a terminal.
namespace wirepeek::JsonText {

// Appends the quoted, escaped `bytes`; true when any sequence was replaced.
bool AppendString(std::string_view bytes, OutputBuffer& out);

}  // namespace wirepeek::JsonText

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/line_number.h"

namespace wirepeek {

// The line before each packet's output with -l, "==> line 12 <==", in the
// form head and tail give their file names, so that no header, error or
// value line can be taken for it.
std::string LineSeparator(LineNumber lineNumber);
// The same, replacing the text of `line`, whose room it reuses.
void WriteLineSeparator(LineNumber lineNumber, std::string& line);
// With --field, the line's other fields instead of its number, one space
// apart: "==> 2024-05-01T10:00:00 host7 <==".
std::string FieldsSeparator(std::span<const std::string_view> fields);
// The error of a line that has no field `field` to hold its packet.
std::string MissingFieldMessage(std::size_t field);

}  // namespace wirepeek

#pragma once

#include <cstdint>
#include <string>

#include "base/line_number.h"

namespace wirepeek {

// The line before each packet's output with -l, "==> line 12 <==", in the
// form head and tail give their file names, so that no header, error or
// value line can be taken for it.
std::string LineSeparator(LineNumber lineNumber);

}  // namespace wirepeek

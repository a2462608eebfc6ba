#pragma once

#include <cstddef>
#include <string_view>

#include "sink/output_buffer.h"

namespace wirepeek {

// Writes `text` in runs: the longest prefix that `run` measures is copied
// whole, and `special` shows the character it stops at and returns how many
// bytes that took, until the text is done.
template <typename Run, typename Special>
void WriteInRuns(OutputBuffer& buffer, std::string_view text, Run run, Special special) {
  while (!text.empty()) {
    const std::size_t plain = run(text);
    buffer.Append(text.substr(0, plain));
    text.remove_prefix(plain);
    if (text.empty()) return;
    text.remove_prefix(special(text));
  }
}

}  // namespace wirepeek

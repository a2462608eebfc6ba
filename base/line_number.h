#pragma once

#include <cstdint>

namespace wirepeek {

// The number of a line of input, from 1: what the line reader counts, the
// separator of -l shows and JSON's "line" holds. No input has 2^63 lines,
// so it also fits a signed 64-bit integer.
using LineNumber = std::uint64_t;

}  // namespace wirepeek

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "testing/encode_base64.h"
#include "testing/recording_console.h"

namespace wirepeek::testing {

using ByteVector = std::vector<std::uint8_t>;

// Runs the program on one argument and records what it prints.
RecordingConsole RunWithArgument(std::string_view argument);
// Runs the program on the Base64 text of `frame`.
RecordingConsole RunFrame(const ByteVector& frame);

}  // namespace wirepeek::testing

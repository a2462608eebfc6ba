#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wirepeek::testing {

// Standard Base64 with padding, for building packets from bytes.
std::string EncodeBase64(const std::vector<std::uint8_t>& bytes);

}  // namespace wirepeek::testing

#pragma once

#include <cstdint>
#include <span>

namespace wirepeek {

// A read-only run of bytes: the decoded packet, or a slice of it.
using Bytes = std::span<const std::uint8_t>;

}  // namespace wirepeek

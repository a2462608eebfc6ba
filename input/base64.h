#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "input/operation_status.h"

namespace wirepeek {

using Base64DecodeResult = TextDecodeResult;

// Decodes a whole Base64 text (RFC 4648 alphabet) into `destination`, which
// holds at least 3 bytes per 4 input bytes. TAB, LF, CR and SPACE are skipped
// anywhere; "=" may only close the last group. An empty text is Done.
Base64DecodeResult DecodeBase64(std::span<const std::uint8_t> input, std::span<std::uint8_t> destination);

}  // namespace wirepeek

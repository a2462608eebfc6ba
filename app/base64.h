#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace wirepeek {

enum class OperationStatus { Done, DestinationTooSmall, NeedMoreData, InvalidData };

constexpr std::string_view NameOf(OperationStatus status) {
  switch (status) {
    case OperationStatus::Done:
      return "Done";
    case OperationStatus::DestinationTooSmall:
      return "DestinationTooSmall";
    case OperationStatus::NeedMoreData:
      return "NeedMoreData";
    case OperationStatus::InvalidData:
      return "InvalidData";
  }
  return {};
}

struct Base64DecodeResult {
  OperationStatus status;
  std::size_t written;
};

// Decodes a whole Base64 text (RFC 4648 alphabet) into `destination`, which
// holds at least 3 bytes per 4 input bytes. TAB, LF, CR and SPACE are skipped
// anywhere; "=" may only close the last group. An empty text is Done.
Base64DecodeResult DecodeBase64(std::span<const std::uint8_t> input, std::span<std::uint8_t> destination);

}  // namespace wirepeek

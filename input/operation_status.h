#pragma once

#include <cstddef>
#include <string_view>

namespace wirepeek {

// The outcome of decoding packet text into bytes.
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

struct TextDecodeResult {
  OperationStatus status;
  std::size_t written;  // bytes stored at the start of the destination
};

}  // namespace wirepeek

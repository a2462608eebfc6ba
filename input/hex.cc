#include "input/hex.h"

#include <array>

namespace wirepeek {

namespace {

constexpr std::uint8_t kWhitespace = 0x10;
constexpr std::uint8_t kInvalid = 0x20;

// Each byte's digit value, or one of the two markers.
constexpr std::array<std::uint8_t, 256> kValues = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(kInvalid);
  for (std::size_t i = 0; i < 10; ++i) values['0' + i] = static_cast<std::uint8_t>(i);
  for (std::size_t i = 0; i < 6; ++i) {
    values['a' + i] = static_cast<std::uint8_t>(10 + i);
    values['A' + i] = static_cast<std::uint8_t>(10 + i);
  }
  for (const char c : {'\t', '\n', '\r', ' '}) values[static_cast<unsigned char>(c)] = kWhitespace;
  return values;
}();

}  // namespace

TextDecodeResult DecodeHex(std::span<const std::uint8_t> input, std::span<std::uint8_t> destination) {
  constexpr TextDecodeResult kInvalidData{OperationStatus::InvalidData, 0};
  std::size_t written = 0;
  std::size_t next = 0;
  while (next < input.size()) {
    // Two digits side by side, the usual case, in one step.
    if (input.size() - next >= 2) {
      const std::uint8_t high = kValues[input[next]];
      const std::uint8_t low = kValues[input[next + 1]];
      if ((high | low) < 0x10) {
        destination[written++] = static_cast<std::uint8_t>(high << 4 | low);
        next += 2;
        continue;
      }
    }
    // Where a byte may begin: what hex tools put around bytes when pasted.
    const std::uint8_t c = input[next];
    if (c == ':' || c == ',' || c == '-') {
      ++next;
      continue;
    }
    if ((c == '0' || c == '\\') && input.size() - next >= 2 && (input[next + 1] | 0x20) == 'x') {
      next += 2;
      continue;
    }
    const std::uint8_t high = kValues[input[next++]];
    if (high == kWhitespace) continue;
    if (high == kInvalid) return kInvalidData;
    std::uint8_t low = kWhitespace;
    while (next < input.size() && (low = kValues[input[next++]]) == kWhitespace) {
    }
    if (low >= 0x10) return kInvalidData;  // an invalid character, or the text ended
    destination[written++] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return {OperationStatus::Done, written};
}

}  // namespace wirepeek

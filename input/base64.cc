#include "input/base64.h"

#include <array>

#include "input/base64_blocks.h"

namespace wirepeek {

namespace {

constexpr std::int8_t kWhitespace = -2;
constexpr std::int8_t kPad = -3;
constexpr std::int8_t kInvalid = -1;

constexpr std::array<std::int8_t, 256> kValues = [] {
  std::array<std::int8_t, 256> values{};
  values.fill(kInvalid);
  constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  }
  for (const char c : {'\t', '\n', '\r', ' '}) values[static_cast<unsigned char>(c)] = kWhitespace;
  values['='] = kPad;
  return values;
}();

// For each place in a group of four, each character's sextet already shifted
// to its place, or a high byte for anything but the alphabet: a whole group
// is four lookups and three ORs.
constexpr std::array<std::array<std::uint32_t, 256>, 4> kPlaced = [] {
  std::array<std::array<std::uint32_t, 256>, 4> placed{};
  for (std::size_t place = 0; place < 4; ++place) {
    for (std::size_t byte = 0; byte < 256; ++byte) {
      const std::int8_t value = kValues[byte];
      placed[place][byte] = value < 0 ? 0xff000000 : static_cast<std::uint32_t>(value) << (18 - 6 * place);
    }
  }
  return placed;
}();

}  // namespace

Base64DecodeResult DecodeBase64(std::span<const std::uint8_t> input, std::span<std::uint8_t> destination) {
  constexpr Base64DecodeResult kInvalidData{OperationStatus::InvalidData, 0};
  std::uint32_t group = 0;  // the group's sextets so far, first in the high bits
  int characters = 0;       // characters of the group so far, pads included
  int pads = 0;
  bool closed = false;  // a group that ended in "=" has been read
  std::size_t written = 0;

  std::size_t next = 0;
  while (next < input.size()) {
    // Whole groups of four alphabet characters, the usual case, in one step.
    if (characters == 0 && !closed) {
      next += DecodeBase64Blocks(input.data() + next, input.size() - next, destination.data(),
                                 destination.size(), written);
      for (; input.size() - next >= 4; next += 4) {
        const std::uint32_t whole = kPlaced[0][input[next]] | kPlaced[1][input[next + 1]] |
                                    kPlaced[2][input[next + 2]] | kPlaced[3][input[next + 3]];
        if (whole >> 24 != 0) break;  // whitespace, a pad or an invalid character
        destination[written] = static_cast<std::uint8_t>(whole >> 16);
        destination[written + 1] = static_cast<std::uint8_t>(whole >> 8);
        destination[written + 2] = static_cast<std::uint8_t>(whole);
        written += 3;
      }
      if (next == input.size()) break;
    }
    const std::int8_t value = kValues[input[next++]];
    if (value == kWhitespace) continue;
    if (value == kInvalid || closed) return kInvalidData;
    if (value == kPad) {
      if (characters < 2) return kInvalidData;
      ++pads;
      group <<= 6;
    } else {
      if (pads > 0) return kInvalidData;
      group = (group << 6) | static_cast<std::uint32_t>(value);
    }
    if (++characters < 4) continue;

    const int bytes = 3 - pads;
    for (int i = 0; i < bytes; ++i) destination[written++] = static_cast<std::uint8_t>(group >> (16 - 8 * i));
    closed = pads > 0;
    group = 0;
    characters = 0;
  }
  if (characters != 0) return kInvalidData;
  return {OperationStatus::Done, written};
}

}  // namespace wirepeek

#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/utf8.h"
#include "sink/output_buffer.h"
#include "sink/text_runs.h"
#include "text/character_encoding.h"

namespace wirepeek {

// Packet bytes as a terminal may be handed them: runs of printable ASCII
// copied whole; C0 controls other than TAB and LF, and DEL, as control
// pictures, C1 controls as U+FFFD, so that no byte of a packet can move the
// cursor, set a title or change a colour. Shared by the sinks of a terminal
// with and without colour.
namespace VisibleData {

// The length of the leading run of printable ASCII (0x20 to 0x7e), eight at
// a time: a byte below 0x20 borrows, one of 0x7f or more carries or has its
// high bit, and either marks the word.
inline std::size_t PrintablePrefix(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  std::size_t length = 0;
  for (std::uint64_t word; text.size() - length >= sizeof word; length += sizeof word) {
    std::memcpy(&word, text.data() + length, sizeof word);
    if ((((word - 0x20 * kOnes) | (word + kOnes) | word) & kHighBits) != 0) break;
  }
  while (length < text.size()) {
    const auto character = static_cast<unsigned char>(text[length]);
    if (character < 0x20 || character >= 0x7f) break;
    ++length;
  }
  return length;
}

// The bytes of a character's encoding.
inline std::string_view EncodedText(const CharacterEncoding::Encoded& encoded) {
  return {encoded.bytes.data(), encoded.length};
}

// Each byte as a character of the first 256.
inline void Write(OutputBuffer& buffer, std::string_view text) {
  WriteInRuns(buffer, text, PrintablePrefix, [&buffer](std::string_view rest) {
    buffer.Append(EncodedText(CharacterEncoding::kTerminal[static_cast<unsigned char>(rest[0])]));
    return std::size_t{1};
  });
}

// The bytes read as UTF-8; an ill-formed sequence shows as U+FFFD.
inline void WriteUtf8(OutputBuffer& buffer, std::string_view text) {
  WriteInRuns(buffer, text, PrintablePrefix, [&buffer](std::string_view rest) {
    const Utf8::Step step = Utf8::Next(rest);
    if (step.codePoint < 0x100) {
      // A control, or a character of the first 256, shown as in byte-wise text.
      buffer.Append(EncodedText(CharacterEncoding::kTerminal[step.codePoint]));
    } else {
      buffer.Append(step.wellFormed ? rest.substr(0, step.length) : "\xef\xbf\xbd");
    }
    return step.length;
  });
}

}  // namespace VisibleData

}  // namespace wirepeek

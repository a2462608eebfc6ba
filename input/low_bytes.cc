/*
 * Consumes the text one decoded step at a time and stores a byte per UTF-16 code unit.
 */
#include "input/low_bytes.h"

#include "base/utf8.h"

namespace wirepeek {

std::size_t LowBytesFromUtf8(std::string_view text, std::uint8_t* out) {
  std::uint8_t* const start = out;
  while (!text.empty()) {
    const Utf8::Step step = Utf8::Next(text);
    text.remove_prefix(step.length);
    char32_t codePoint = step.codePoint;
    if (codePoint >= 0x10000) {
      // U+1F600 leaves 0xF600: the high surrogate 0xD83D stores 0x3D, the low one 0xDE00 stores
      // 0x00.
      codePoint -= 0x10000;
      *out++ = static_cast<std::uint8_t>(0xd800 + (codePoint >> 10));
      codePoint = 0xdc00 + (codePoint & 0x3ff);
    }
    *out++ = static_cast<std::uint8_t>(codePoint);
  }
  return static_cast<std::size_t>(out - start);
}

}  // namespace wirepeek

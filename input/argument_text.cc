/*
 * Converts UTF-8 to UTF-16 one code point at a time: Utf8::Next decodes each step and sets how far
 * to advance, then the value is appended as one unit or a surrogate pair.
 */
#include "input/argument_text.h"

#include "base/utf8.h"

namespace wirepeek {

namespace {

void AppendCodePoint(std::u16string& out, char32_t codePoint) {
  if (codePoint < 0x10000) {
    out += static_cast<char16_t>(codePoint);
    return;
  }
  // U+1F600 leaves 0xf600, giving 0xd83d and 0xde00.
  codePoint -= 0x10000;
  out += static_cast<char16_t>(0xd800 + (codePoint >> 10));
  out += static_cast<char16_t>(0xdc00 + (codePoint & 0x3ff));
}

}  // namespace

std::u16string Utf16FromUtf8(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const Utf8::Step step = Utf8::Next(bytes);
    AppendCodePoint(out, step.codePoint);
    bytes.remove_prefix(step.length);
  }
  return out;
}

}  // namespace wirepeek

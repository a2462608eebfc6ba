/*
 * Moves text between UTF-16, raw bytes and character output, one byte per character.
 */
#include "app/string_extensions.h"

namespace wirepeek {

namespace {

// A view, not a copy; zero bytes are kept because the length is explicit.
std::string_view AsCharacters(Bytes bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

bool StringExtensions::ToSpan(std::u16string_view text, std::span<std::uint8_t> destination) {
  if (text.size() > destination.size()) return false;
  // Keeps the low byte only: U+0141 becomes 0x41.
  for (std::size_t k = 0; k < text.size(); ++k) destination[k] = static_cast<std::uint8_t>(text[k]);
  return true;
}

void StringExtensions::Write(Bytes bytes, Console& writer) { writer.Write(AsCharacters(bytes)); }

void StringExtensions::Write(Bytes bytes, std::string& builder) { builder += AsCharacters(bytes); }

}  // namespace wirepeek

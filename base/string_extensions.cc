/*
 * Narrows UTF-16 text to its low bytes, refusing text longer than the destination before writing
 * anything.
 */
#include "base/string_extensions.h"

namespace wirepeek {

bool StringExtensions::ToSpan(std::u16string_view text, std::span<std::uint8_t> destination) {
  if (text.size() > destination.size()) return false;
  for (std::size_t k = 0; k < text.size(); ++k) destination[k] = static_cast<std::uint8_t>(text[k]);
  return true;
}

}  // namespace wirepeek

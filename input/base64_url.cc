#include "input/base64_url.h"

#include <cstddef>

namespace wirepeek {

void StandardBase64FromUrl(Bytes text, std::vector<std::uint8_t>& standard) {
  standard.assign(text.begin(), text.end());
  std::size_t characters = 0;
  bool padded = false;
  for (std::uint8_t& c : standard) {
    if (c == '-') {
      c = '+';
    } else if (c == '_') {
      c = '/';
    }
    if (c == '=') {
      padded = true;
    } else if (c != '\t' && c != '\n' && c != '\r' && c != ' ') {
      ++characters;
    }
  }
  // A last group of two or three characters; one alone stays wrong.
  const std::size_t partial = characters % 4;
  if (!padded && partial >= 2) standard.insert(standard.end(), 4 - partial, '=');
}

bool MayBeUrlBase64(std::string_view text) {
  constexpr std::string_view kCharacters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=-_\t\n\r ";
  if (text.find_first_not_of(kCharacters) != std::string_view::npos) return false;
  if (text.find_first_of("-_") != std::string_view::npos) return true;
  if (text.find('=') != std::string_view::npos) return false;
  std::size_t characters = 0;
  for (const char c : text) characters += c != '\t' && c != '\n' && c != '\r' && c != ' ' ? 1 : 0;
  // A last group of two or three characters, which padding would close.
  return characters % 4 >= 2;
}

}  // namespace wirepeek

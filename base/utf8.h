#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Strict UTF-8, locale-free: every ill-formed sequence (overlong forms,
// encoded surrogates, values above U+10FFFF, truncated sequences, stray
// continuation bytes) stands for one U+FFFD per maximal ill-formed subpart.
namespace wirepeek::Utf8 {

inline constexpr char32_t kReplacement = 0xfffd;

// One code point, or one ill-formed subpart, at the start of a text.
struct Step {
  char32_t codePoint;  // kReplacement where ill-formed
  std::size_t length;  // bytes taken, at least 1
  bool wellFormed;
};

// REQUIRES: !text.empty()
constexpr Step Next(std::string_view text) {
  const auto lead = static_cast<std::uint8_t>(text[0]);
  if (lead < 0x80) return {lead, 1, true};
  int length = 0;
  std::uint8_t secondLow = 0x80;
  std::uint8_t secondHigh = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead == 0xe0) {
    length = 3;
    secondLow = 0xa0;
  } else if (lead == 0xed) {  // excludes the surrogates
    length = 3;
    secondHigh = 0x9f;
  } else if (lead >= 0xe1 && lead <= 0xef) {
    length = 3;
  } else if (lead == 0xf0) {
    length = 4;
    secondLow = 0x90;
  } else if (lead >= 0xf1 && lead <= 0xf3) {
    length = 4;
  } else if (lead == 0xf4) {  // nothing above U+10FFFF
    length = 4;
    secondHigh = 0x8f;
  } else {
    return {kReplacement, 1, false};
  }
  char32_t codePoint = lead & (0x7f >> length);
  std::size_t taken = 1;
  for (; taken < static_cast<std::size_t>(length); ++taken) {
    if (taken >= text.size()) break;
    const auto next = static_cast<std::uint8_t>(text[taken]);
    const std::uint8_t low = taken == 1 ? secondLow : 0x80;
    const std::uint8_t high = taken == 1 ? secondHigh : 0xbf;
    if (next < low || next > high) break;
    codePoint = (codePoint << 6) | (next & 0x3f);
  }
  if (taken == static_cast<std::size_t>(length)) return {codePoint, taken, true};
  return {kReplacement, taken, false};
}

}  // namespace wirepeek::Utf8

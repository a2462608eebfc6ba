/*
 * Converts UTF-8 to UTF-16 and never rejects a text: an ill-formed sequence becomes U+FFFD and
 * reading goes on. Utf16FromUtf8 copies ASCII bytes directly, asks Classify what may follow any
 * other lead byte, and passes a complete code point to AppendCodePoint.
 */
#include "app/argument_text.h"

#include <cstdint>

namespace wirepeek {

namespace {

constexpr char16_t kReplacement = 0xfffd;

struct LeadByte {
  int length;              // bytes in the sequence; 0 if it cannot start one
  std::uint8_t secondLow;  // the well-formed range of the second byte
  std::uint8_t secondHigh;
};

constexpr LeadByte Classify(std::uint8_t lead) {
  if (lead >= 0xc2 && lead <= 0xdf) return {2, 0x80, 0xbf};
  if (lead == 0xe0) return {3, 0xa0, 0xbf};
  // Must come before the 0xe1 to 0xef test, which would also match 0xed and let surrogates
  // through.
  if (lead == 0xed) return {3, 0x80, 0x9f};  // excludes the surrogates
  if (lead >= 0xe1 && lead <= 0xef) return {3, 0x80, 0xbf};
  if (lead == 0xf0) return {4, 0x90, 0xbf};
  if (lead >= 0xf1 && lead <= 0xf3) return {4, 0x80, 0xbf};
  if (lead == 0xf4) return {4, 0x80, 0x8f};  // nothing above U+10FFFF
  return {0, 0, 0};
}

void AppendCodePoint(std::u16string& out, char32_t codePoint) {
  if (codePoint < 0x10000) {
    out += static_cast<char16_t>(codePoint);
    return;
  }
  // U+1F600 leaves 0xf600 here, which splits into 0xd83d and 0xde00.
  codePoint -= 0x10000;
  out += static_cast<char16_t>(0xd800 + (codePoint >> 10));
  out += static_cast<char16_t>(0xdc00 + (codePoint & 0x3ff));
}

}  // namespace

std::u16string Utf16FromUtf8(std::string_view bytes) {
  std::u16string out;
  // No sequence yields more UTF-16 units than it has bytes, so this is enough room.
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<std::uint8_t>(bytes[i]);
    if (lead < 0x80) {
      out += static_cast<char16_t>(lead);
      ++i;
      continue;
    }
    const LeadByte kind = Classify(lead);
    // Keeps the payload bits of the lead: 0x1f for length 2, 0x0f for 3, 0x07 for 4.
    char32_t codePoint = lead & (0x7f >> kind.length);
    std::size_t taken = 1;
    for (; kind.length != 0 && taken < static_cast<std::size_t>(kind.length); ++taken) {
      if (i + taken >= bytes.size()) break;
      const auto next = static_cast<std::uint8_t>(bytes[i + taken]);
      const std::uint8_t low = taken == 1 ? kind.secondLow : 0x80;
      const std::uint8_t high = taken == 1 ? kind.secondHigh : 0xbf;
      // The offending byte is not counted in `taken`, so it is read again as a lead: e2 82 41
      // gives one U+FFFD and then "A".
      if (next < low || next > high) break;
      codePoint = (codePoint << 6) | (next & 0x3f);
    }
    if (kind.length != 0 && taken == static_cast<std::size_t>(kind.length)) {
      AppendCodePoint(out, codePoint);
    } else {
      out += kReplacement;
    }
    i += taken;
  }
  return out;
}

}  // namespace wirepeek

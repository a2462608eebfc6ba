#include "console/json_text.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace wirepeek::JsonText {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;

// The high bit of each zero byte (and maybe of bytes above one).
constexpr std::uint64_t ZeroBytes(std::uint64_t word) { return (word - kOnes) & ~word & kHighBits; }

// High bits for the bytes of `word` that a JSON string cannot hold as they
// are: below 0x20, the quote, the backslash, and from DEL up. Only whether
// any is set counts.
constexpr std::uint64_t SpecialBytes(std::uint64_t word) {
  const std::uint64_t controls = (word - 0x20 * kOnes) & ~word;
  const std::uint64_t fromDel = (word & ~kHighBits) + kOnes;
  return (word | controls | fromDel | ZeroBytes(word ^ ('"' * kOnes)) | ZeroBytes(word ^ ('\\' * kOnes))) &
         kHighBits;
}

constexpr bool Plain(unsigned char byte) {
  return byte >= 0x20 && byte < 0x7f && byte != '"' && byte != '\\';
}

// Copies `text` to `out` a word at a time; false when any byte was not plain.
bool CopyIfPlain(std::string_view text, char* out) {
  const char* in = text.data();
  std::size_t left = text.size();
  std::uint64_t special = 0;
  for (; left >= 8; left -= 8, in += 8, out += 8) {
    std::uint64_t word;
    std::memcpy(&word, in, 8);
    std::memcpy(out, &word, 8);
    special |= SpecialBytes(word);
  }
  // The last few bytes, in a word filled up with plain ones.
  if (left > 0) {
    std::uint64_t word = 'a' * kOnes;
    std::memcpy(&word, in, left);
    std::memcpy(out, in, left);
    special |= SpecialBytes(word);
  }
  return special == 0;
}

std::size_t PlainPrefix(std::string_view text) {
  std::size_t length = 0;
  for (std::uint64_t word; text.size() - length >= 8; length += 8) {
    std::memcpy(&word, text.data() + length, 8);
    if (SpecialBytes(word) != 0) break;
  }
  while (length < text.size() && Plain(static_cast<unsigned char>(text[length]))) ++length;
  return length;
}

void AppendEscape(unsigned char character, OutputBuffer& out) {
  switch (character) {
    case '"':
      return out.Append("\\\"");
    case '\\':
      return out.Append("\\\\");
    case '\b':
      return out.Append("\\b");
    case '\f':
      return out.Append("\\f");
    case '\n':
      return out.Append("\\n");
    case '\r':
      return out.Append("\\r");
    case '\t':
      return out.Append("\\t");
    default: {
      constexpr char kDigits[] = "0123456789abcdef";
      const char escape[] = {'\\', 'u', '0', '0', kDigits[character >> 4], kDigits[character & 0x0f]};
      return out.Append(std::string_view(escape, sizeof escape));
    }
  }
}

// The UTF-8 sequence that `text` starts with: its length when well formed,
// else the length of its maximal ill-formed subpart.
struct Sequence {
  std::size_t length;
  bool wellFormed;
};

Sequence NextSequence(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;   // no overlong forms
    if (lead == 0xed) high = 0x9f;  // no surrogates
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;   // no overlong forms
    if (lead == 0xf4) high = 0x8f;  // nothing above U+10FFFF
  } else {
    return {1, false};
  }
  std::size_t i = 1;
  for (; i < length && i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < low || byte > high) break;
    low = 0x80;
    high = 0xbf;
  }
  return {i, i == length};
}

// One character that is not plain, from the start of `text`; returns the
// bytes it took.
std::size_t AppendSpecial(std::string_view text, OutputBuffer& out, bool& replaced) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) {
    AppendEscape(lead, out);
    return 1;
  }
  const Sequence sequence = NextSequence(text);
  if (!sequence.wellFormed) {
    out.Append("\xef\xbf\xbd");
    replaced = true;
  } else if (lead == 0xc2 && static_cast<unsigned char>(text[1]) < 0xa0) {
    AppendEscape(static_cast<unsigned char>(text[1]), out);  // a C1 control
  } else {
    out.Append(text.substr(0, sequence.length));
  }
  return sequence.length;
}

[[gnu::noinline]] bool AppendSlowly(std::string_view text, OutputBuffer& out) {
  bool replaced = false;
  while (!text.empty()) {
    const std::size_t plain = PlainPrefix(text);
    out.Append(text.substr(0, plain));
    text.remove_prefix(plain);
    if (text.empty()) break;
    text.remove_prefix(AppendSpecial(text, out, replaced));
  }
  return replaced;
}

}  // namespace

bool AppendEscaped(std::string_view bytes, OutputBuffer& out) {
  // Plain text, the usual case, is copied in place and checked after.
  char* room = out.Room(bytes.size());
  if (room != nullptr && CopyIfPlain(bytes, room)) {
    out.Commit(room + bytes.size());
    return false;
  }
  return AppendSlowly(bytes, out);
}

}  // namespace wirepeek::JsonText

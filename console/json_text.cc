#include "console/json_text.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The index of the first special byte of a word, when it has one: the
// lowest mark is always a true one.
constexpr std::size_t FirstSpecial(std::uint64_t special) {
  return static_cast<std::size_t>(std::countr_zero(special)) / 8;
}

#if defined(__SSE2__)
// The special bytes among 16, one bit each: a signed compare takes the
// controls and everything from 0x80 at once.
unsigned SpecialBytes16(__m128i c) {
  const __m128i below = _mm_cmplt_epi8(c, _mm_set1_epi8(0x20));
  const __m128i del = _mm_cmpeq_epi8(c, _mm_set1_epi8(0x7f));
  const __m128i quote = _mm_cmpeq_epi8(c, _mm_set1_epi8('"'));
  const __m128i backslash = _mm_cmpeq_epi8(c, _mm_set1_epi8('\\'));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(below, del), _mm_or_si128(quote, backslash))));
}
#endif

// Copies the plain bytes that `text` starts with to `out`, which has room
// for all of `text`, sixteen or eight at a time; returns how many there were.
std::size_t CopyPlainPrefix(std::string_view text, char* out) {
  const char* in = text.data();
  std::size_t done = 0;
#if defined(__SSE2__)
  for (; text.size() - done >= 16; done += 16) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done), c);
    if (const unsigned special = SpecialBytes16(c))
      return done + static_cast<std::size_t>(std::countr_zero(special));
  }
#endif
  for (; text.size() - done >= 8; done += 8) {
    std::uint64_t word;
    std::memcpy(&word, in + done, 8);
    std::memcpy(out + done, &word, 8);
    if (const std::uint64_t special = SpecialBytes(word)) return done + FirstSpecial(special);
  }
  const std::size_t left = text.size() - done;
  if (left == 0) return done;
  // The last few bytes, in a word filled up with plain ones.
  std::uint64_t word = 'a' * kOnes;
  std::memcpy(&word, in + done, left);
  std::memcpy(out + done, in + done, left);
  if (const std::uint64_t special = SpecialBytes(word)) return done + FirstSpecial(special);
  return text.size();
}

// The same without copying, for a run longer than the buffer's room.
std::size_t PlainPrefix(std::string_view text) {
  std::size_t length = 0;
#if defined(__SSE2__)
  for (; text.size() - length >= 16; length += 16) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + length));
    if (const unsigned special = SpecialBytes16(c))
      return length + static_cast<std::size_t>(std::countr_zero(special));
  }
#endif
  for (std::uint64_t word; text.size() - length >= 8; length += 8) {
    std::memcpy(&word, text.data() + length, 8);
    if (const std::uint64_t special = SpecialBytes(word)) return length + FirstSpecial(special);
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

// One character that is not plain, from the start of `text`; returns the
// bytes it took.
std::size_t AppendSpecial(std::string_view text, OutputBuffer& out, bool& replaced) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) {
    AppendEscape(lead, out);
    return 1;
  }
  const Utf8::Step sequence = Utf8::Next(text);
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

}  // namespace

bool AppendEscaped(std::string_view bytes, OutputBuffer& out) {
  bool replaced = false;
  while (!bytes.empty()) {
    // Runs of plain bytes, most often the whole string, are copied in place;
    // a run longer than the room left goes through the buffer's own copy.
    std::size_t plain = 0;
    if (out.HasRoom(bytes.size())) {
      char* room = out.End();
      plain = CopyPlainPrefix(bytes, room);
      out.Commit(room + plain);
    } else {
      plain = PlainPrefix(bytes);
      out.Append(bytes.substr(0, plain));
    }
    bytes.remove_prefix(plain);
    if (bytes.empty()) break;
    bytes.remove_prefix(AppendSpecial(bytes, out, replaced));
  }
  return replaced;
}

}  // namespace wirepeek::JsonText

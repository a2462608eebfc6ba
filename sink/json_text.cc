#include "sink/json_text.h"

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

// The room one special character can take: \u00XX, the longest.
constexpr std::size_t kSpecialRoom = 6;
// The most bytes checked for room at once, so that a long string is
// written in place up to near the buffer's end.
constexpr std::size_t kWindow = 1024;

// The index of the first special byte of two words, the first's lowest
// byte first, or 16 when there is none.
std::size_t FirstSpecialOfWords(std::uint64_t first, std::uint64_t second) {
#if defined(__SSE2__)
  const __m128i words = _mm_set_epi64x(static_cast<long long>(second), static_cast<long long>(first));
  return static_cast<std::size_t>(std::countr_zero(SpecialBytes16(words) | 0x10000U));
#else
  if (const std::uint64_t special = SpecialBytes(first)) return FirstSpecial(special);
  if (const std::uint64_t special = SpecialBytes(second)) return 8 + FirstSpecial(special);
  return 16;
#endif
}

// The first special byte among `count` (below 16) bytes at `in`, or
// `count`, after copying them to `out`: in two words that may overlap, or
// for fewer than eight in one word made of two halves that may overlap,
// or for fewer than four of the first, middle and last byte filled up with
// plain ones. A special byte where the pieces overlap is found in the
// first, so the lowest mark is always the first special byte.
std::size_t CopyPlainShort(const char* in, std::size_t count, char* out) {
  if (count >= 8) {
    std::uint64_t first;
    std::uint64_t last;
    std::memcpy(&first, in, 8);
    std::memcpy(&last, in + count - 8, 8);
    std::memcpy(out, &first, 8);
    std::memcpy(out + count - 8, &last, 8);
    const std::size_t index = FirstSpecialOfWords(first, last);
    return index < 8 ? index : index < 16 ? index + count - 16 : count;
  }
  if (count >= 4) {
    std::uint32_t first;
    std::uint32_t last;
    std::memcpy(&first, in, 4);
    std::memcpy(&last, in + count - 4, 4);
    std::memcpy(out, &first, 4);
    std::memcpy(out + count - 4, &last, 4);
    const std::uint64_t word = first | std::uint64_t{last} << 32;
    const std::size_t index = FirstSpecialOfWords(word, word);
    return index < 4 ? index : index < 8 ? index + count - 8 : count;
  }
  if (count == 0) return 0;
  const std::size_t middle = count / 2;
  out[0] = in[0];
  out[middle] = in[middle];
  out[count - 1] = in[count - 1];
  const std::uint64_t word = ('a' * kOnes & ~std::uint64_t{0xffffff}) | static_cast<unsigned char>(in[0]) |
                             std::uint64_t{static_cast<unsigned char>(in[middle])} << 8 |
                             std::uint64_t{static_cast<unsigned char>(in[count - 1])} << 16;
  const std::size_t index = FirstSpecialOfWords(word, word);
  return index == 0 ? 0 : index == 1 ? middle : index == 2 ? count - 1 : count;
}

#if defined(__SSE2__)
constexpr std::size_t kBlock = 16;
// The index of the first special byte among the kBlock at `in`, or kBlock,
// after copying them all to `out`.
std::size_t CopyBlock(const char* in, char* out) {
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), c);
  const unsigned special = SpecialBytes16(c);
  return special == 0 ? kBlock : static_cast<std::size_t>(std::countr_zero(special));
}
#else
constexpr std::size_t kBlock = 8;
std::size_t CopyBlock(const char* in, char* out) {
  std::uint64_t word;
  std::memcpy(&word, in, 8);
  std::memcpy(out, &word, 8);
  const std::uint64_t special = SpecialBytes(word);
  return special == 0 ? kBlock : FirstSpecial(special);
}
#endif

// Copies the plain bytes that `text` starts with to `out`, and the quotes
// and backslashes among them escaped, the most common specials; stops at
// another special byte. Returns the bytes of `text` taken and moves `out`
// on; `out` has room for twice `text`.
std::size_t CopyPlainRun(std::string_view text, char*& out) {
  const char* in = text.data();
  const char* const end = in + text.size();
  for (;;) {
    std::size_t plain = kBlock;
    while (plain == kBlock && static_cast<std::size_t>(end - in) >= kBlock) {
      plain = CopyBlock(in, out);
      in += plain;
      out += plain;
    }
    if (plain == kBlock) {
      plain = CopyPlainShort(in, static_cast<std::size_t>(end - in), out);
      in += plain;
      out += plain;
      if (in == end) break;
    }
    const char special = *in;
    if (special != '"' && special != '\\') break;
    out[0] = '\\';
    out[1] = special;
    out += 2;
    ++in;
  }
  return static_cast<std::size_t>(in - text.data());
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

char* PutEscape(char* out, unsigned char character) {
  const auto pair = [out](char second) {
    out[0] = '\\';
    out[1] = second;
    return out + 2;
  };
  switch (character) {
    case '"':
      return pair('"');
    case '\\':
      return pair('\\');
    case '\b':
      return pair('b');
    case '\f':
      return pair('f');
    case '\n':
      return pair('n');
    case '\r':
      return pair('r');
    case '\t':
      return pair('t');
    default: {
      constexpr char kDigits[] = "0123456789abcdef";
      const char escape[] = {'\\', 'u', '0', '0', kDigits[character >> 4], kDigits[character & 0x0f]};
      std::memcpy(out, escape, sizeof escape);
      return out + sizeof escape;
    }
  }
}

// One character that is not plain, from the start of `text`, at `out`,
// which has room for kSpecialRoom bytes; returns the bytes of `text` it took.
std::size_t PutSpecial(std::string_view text, char*& out, bool& replaced) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) {
    out = PutEscape(out, lead);
    return 1;
  }
  const Utf8::Step sequence = Utf8::Next(text);
  if (!sequence.wellFormed) {
    std::memcpy(out, "\xef\xbf\xbd", 3);
    out += 3;
    replaced = true;
  } else if (lead == 0xc2 && static_cast<unsigned char>(text[1]) < 0xa0) {
    out = PutEscape(out, static_cast<unsigned char>(text[1]));  // a C1 control
  } else {
    std::memcpy(out, text.data(), sequence.length);
    out += sequence.length;
  }
  return sequence.length;
}

}  // namespace

bool AppendString(std::string_view bytes, OutputBuffer& out) {
  bool replaced = false;
  bool opened = false;
  for (;;) {
    // Runs of plain bytes, most often the whole string, and the character
    // after each are written in place while the buffer has room for the
    // window; the opening quote goes with the first run and the closing
    // one with the last.
    const std::string_view window = bytes.substr(0, kWindow);
    if (out.HasRoom(1 + 2 * window.size() + kSpecialRoom)) {
      char* room = out.End();
      if (!opened) *room++ = '"';
      opened = true;
      const std::size_t plain = CopyPlainRun(window, room);
      bytes.remove_prefix(plain);
      if (bytes.empty()) {
        *room++ = '"';
        out.Commit(room);
        return replaced;
      }
      // A character may go on past the window.
      if (plain < window.size()) bytes.remove_prefix(PutSpecial(bytes, room, replaced));
      out.Commit(room);
      continue;
    }
    // Near the buffer's end, through its own copy, which can split the text.
    if (!opened) out.Append('"');
    opened = true;
    const std::size_t plain = PlainPrefix(window);
    out.Append(window.substr(0, plain));
    bytes.remove_prefix(plain);
    if (bytes.empty()) break;
    if (plain < window.size()) {
      char special[kSpecialRoom];
      char* end = special;
      bytes.remove_prefix(PutSpecial(bytes, end, replaced));
      for (const char* c = special; c != end; ++c) out.Append(*c);
    }
  }
  out.Append('"');
  return replaced;
}

}  // namespace wirepeek::JsonText

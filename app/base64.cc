#include "app/base64.h"

#include <array>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace wirepeek {

namespace {

constexpr std::int8_t kWhitespace = -2;
constexpr std::int8_t kPad = -3;
constexpr std::int8_t kInvalid = -1;

constexpr std::array<std::int8_t, 256> kValues = [] {
  std::array<std::int8_t, 256> values{};
  values.fill(kInvalid);
  constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  }
  for (const char c : {'\t', '\n', '\r', ' '}) values[static_cast<unsigned char>(c)] = kWhitespace;
  values['='] = kPad;
  return values;
}();

// For each place in a group of four, each character's sextet already shifted
// to its place, or a high byte for anything but the alphabet: a whole group
// is four lookups and three ORs.
constexpr std::array<std::array<std::uint32_t, 256>, 4> kPlaced = [] {
  std::array<std::array<std::uint32_t, 256>, 4> placed{};
  for (std::size_t place = 0; place < 4; ++place) {
    for (std::size_t byte = 0; byte < 256; ++byte) {
      const std::int8_t value = kValues[byte];
      placed[place][byte] = value < 0 ? 0xff000000 : static_cast<std::uint32_t>(value) << (18 - 6 * place);
    }
  }
  return placed;
}();

#if defined(__x86_64__)
// Whole blocks of 16 alphabet characters, 12 bytes each, in a few vector
// steps; it stops before the first block holding anything else, and while
// fewer than 16 bytes of room are left, for the 16-byte store. Returns the
// characters it took.
[[gnu::target("ssse3")]] std::size_t DecodeBlocks(const std::uint8_t* in, std::size_t size, std::uint8_t* out,
                                                  std::size_t room, std::size_t& written) {
  // A character's high nibble picks its class, one bit; its low nibble the
  // classes in which it is not in the alphabet. From 0x80 the class is
  // never valid. The offset that turns it into its sextet follows the high
  // nibble, but for '/', which shares it with '+'.
  const __m128i invalidLows = _mm_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13,
                                            0x1a, 0x1b, 0x1b, 0x1b, 0x1a);
  const __m128i classes = _mm_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10,
                                        0x10, 0x10, 0x10, 0x10, 0x10);
  const __m128i offsets = _mm_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i nibble = _mm_set1_epi8(0x0f);
  const __m128i slash = _mm_set1_epi8('/');
  std::size_t taken = 0;
  while (size - taken >= 16 && room - written >= 16) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + taken));
    const __m128i high = _mm_and_si128(_mm_srli_epi32(c, 4), nibble);
    const __m128i low = _mm_and_si128(c, nibble);
    const __m128i invalid =
        _mm_and_si128(_mm_shuffle_epi8(invalidLows, low), _mm_shuffle_epi8(classes, high));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(invalid, _mm_setzero_si128())) != 0xffff) break;
    const __m128i roll = _mm_shuffle_epi8(offsets, _mm_add_epi8(high, _mm_cmpeq_epi8(c, slash)));
    const __m128i sextets = _mm_add_epi8(c, roll);
    // Pairs of sextets into 12 bits, pairs of those into 24, then each
    // group's three bytes, most significant first, packed to the front.
    const __m128i pairs = _mm_maddubs_epi16(sextets, _mm_set1_epi32(0x01400140));
    const __m128i groups = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
    const __m128i bytes =
        _mm_shuffle_epi8(groups, _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + written), bytes);
    written += 12;
    taken += 16;
  }
  return taken;
}

// Asked once, and only by a text long enough for a block.
bool HasVectorDecoding() {
  static const bool has = [] {
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_SSSE3) != 0;
  }();
  return has;
}
#endif

}  // namespace

Base64DecodeResult DecodeBase64(std::span<const std::uint8_t> input, std::span<std::uint8_t> destination) {
  constexpr Base64DecodeResult kInvalidData{OperationStatus::InvalidData, 0};
  std::uint32_t group = 0;  // the group's sextets so far, first in the high bits
  int characters = 0;       // characters of the group so far, pads included
  int pads = 0;
  bool closed = false;  // a group that ended in "=" has been read
  std::size_t written = 0;

  std::size_t next = 0;
  while (next < input.size()) {
    // Whole groups of four alphabet characters, the usual case, in one step.
    if (characters == 0 && !closed) {
#if defined(__x86_64__)
      if (input.size() - next >= 16 && HasVectorDecoding()) {
        next += DecodeBlocks(input.data() + next, input.size() - next, destination.data(), destination.size(),
                             written);
      }
#endif
      for (; input.size() - next >= 4; next += 4) {
        const std::uint32_t whole = kPlaced[0][input[next]] | kPlaced[1][input[next + 1]] |
                                    kPlaced[2][input[next + 2]] | kPlaced[3][input[next + 3]];
        if (whole >> 24 != 0) break;  // whitespace, a pad or an invalid character
        destination[written] = static_cast<std::uint8_t>(whole >> 16);
        destination[written + 1] = static_cast<std::uint8_t>(whole >> 8);
        destination[written + 2] = static_cast<std::uint8_t>(whole);
        written += 3;
      }
      if (next == input.size()) break;
    }
    const std::int8_t value = kValues[input[next++]];
    if (value == kWhitespace) continue;
    if (value == kInvalid || closed) return kInvalidData;
    if (value == kPad) {
      if (characters < 2) return kInvalidData;
      ++pads;
      group <<= 6;
    } else {
      if (pads > 0) return kInvalidData;
      group = (group << 6) | static_cast<std::uint32_t>(value);
    }
    if (++characters < 4) continue;

    const int bytes = 3 - pads;
    for (int i = 0; i < bytes; ++i) destination[written++] = static_cast<std::uint8_t>(group >> (16 - 8 * i));
    closed = pads > 0;
    group = 0;
    characters = 0;
  }
  if (characters != 0) return kInvalidData;
  return {OperationStatus::Done, written};
}

}  // namespace wirepeek

#include "text/base64_blocks.h"

#include "base/vector_unit.h"

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define WIREPEEK_BASE64_BLOCKS 1
#endif

namespace wirepeek::Base64Blocks {

#if defined(WIREPEEK_BASE64_BLOCKS)

namespace {

// The sixteen digits of the 12 bytes at `in`.
[[gnu::target("ssse3")]] inline __m128i Digits(const std::uint8_t* in) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  // Each group of three bytes a, b, c into a 32-bit lane as b, a, c, b, so
  // that each of its four 6-bit fields lies within one 16-bit half.
  const __m128i lanes =
      _mm_shuffle_epi8(bytes, _mm_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10));
  // The first and third fields shifted down by a multiply's high half, the
  // second and fourth up by its low half, each to the bottom of its byte.
  const __m128i firstThird =
      _mm_mulhi_epu16(_mm_and_si128(lanes, _mm_set1_epi32(0x0fc0fc00)), _mm_set1_epi32(0x04000040));
  const __m128i secondFourth =
      _mm_mullo_epi16(_mm_and_si128(lanes, _mm_set1_epi32(0x003f03f0)), _mm_set1_epi32(0x01000010));
  const __m128i values = _mm_or_si128(firstThird, secondFourth);
  // Each value's offset to its digit, by its range: 0-25 'A', 26-51 'a',
  // 52-61 '0', 62 '+', 63 '/'. The saturating step maps 52-63 to 1-12 and
  // the rest to 0; the values below 26 are then told apart by a compare.
  __m128i range = _mm_subs_epu8(values, _mm_set1_epi8(51));
  const __m128i upper = _mm_cmpgt_epi8(_mm_set1_epi8(26), values);
  range = _mm_or_si128(range, _mm_and_si128(upper, _mm_set1_epi8(13)));
  const __m128i offsets =
      _mm_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                    '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
  return _mm_add_epi8(values, _mm_shuffle_epi8(offsets, range));
}

[[gnu::target("ssse3")]] std::size_t FormatBlocks(char* out, Bytes bytes) {
  std::size_t done = 0;
  for (; bytes.size() - done >= 16; done += 12, out += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), Digits(bytes.data() + done));
  return done;
}

}  // namespace

bool Available() { return DetectedVectorUnit() != VectorUnit::None; }

std::size_t Format(char* out, Bytes bytes) { return Available() ? FormatBlocks(out, bytes) : 0; }

#else

bool Available() { return false; }

std::size_t Format(char*, Bytes) { return 0; }

#endif

}  // namespace wirepeek::Base64Blocks

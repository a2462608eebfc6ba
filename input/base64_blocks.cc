#include "input/base64_blocks.h"

#include "base/vector_unit.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include <array>
#endif

namespace wirepeek {

#if defined(__x86_64__)
namespace {

// Each step: a character's high nibble picks its class, one bit; its low
// nibble the classes in which it is not in the alphabet. From 0x80 the
// class is never valid. The offset that turns it into its sextet follows
// the high nibble, but for '/', which shares it with '+'. Then pairs of
// sextets into 12 bits, pairs of those into 24, and each group's three
// bytes, most significant first, packed to the front. The tables stand
// twice, once for each 128-bit lane of the wider unit.
using Table = std::array<char, 32>;
constexpr Table Twice(const std::array<char, 16>& half) {
  Table table{};
  for (std::size_t i = 0; i < 16; ++i) table[i] = table[i + 16] = half[i];
  return table;
}
alignas(32) constexpr Table kInvalidLows = Twice({0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                                  0x13, 0x1a, 0x1b, 0x1b, 0x1b, 0x1a});
alignas(32) constexpr Table kClasses = Twice({0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10,
                                              0x10, 0x10, 0x10, 0x10, 0x10, 0x10});
alignas(32) constexpr Table kOffsets = Twice({0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0});
alignas(32) constexpr Table kGroupBytes = Twice({2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1});

[[gnu::target("ssse3")]] std::size_t Decode16(const std::uint8_t* in, std::size_t size, std::uint8_t* out,
                                              std::size_t room, std::size_t& written) {
  const __m128i invalidLows = _mm_load_si128(reinterpret_cast<const __m128i*>(kInvalidLows.data()));
  const __m128i classes = _mm_load_si128(reinterpret_cast<const __m128i*>(kClasses.data()));
  const __m128i offsets = _mm_load_si128(reinterpret_cast<const __m128i*>(kOffsets.data()));
  const __m128i groupBytes = _mm_load_si128(reinterpret_cast<const __m128i*>(kGroupBytes.data()));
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
    const __m128i pairs = _mm_maddubs_epi16(_mm_add_epi8(c, roll), _mm_set1_epi32(0x01400140));
    const __m128i groups = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + written), _mm_shuffle_epi8(groups, groupBytes));
    written += 12;
    taken += 16;
  }
  return taken;
}

// The same, 32 characters to 24 bytes a step; each lane's 12 bytes are
// moved together before the store.
[[gnu::target("avx2")]] std::size_t Decode32(const std::uint8_t* in, std::size_t size, std::uint8_t* out,
                                             std::size_t room, std::size_t& written) {
  const __m256i invalidLows = _mm256_load_si256(reinterpret_cast<const __m256i*>(kInvalidLows.data()));
  const __m256i classes = _mm256_load_si256(reinterpret_cast<const __m256i*>(kClasses.data()));
  const __m256i offsets = _mm256_load_si256(reinterpret_cast<const __m256i*>(kOffsets.data()));
  const __m256i groupBytes = _mm256_load_si256(reinterpret_cast<const __m256i*>(kGroupBytes.data()));
  const __m256i lanesTogether = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
  const __m256i nibble = _mm256_set1_epi8(0x0f);
  const __m256i slash = _mm256_set1_epi8('/');
  std::size_t taken = 0;
  while (size - taken >= 32 && room - written >= 32) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + taken));
    const __m256i high = _mm256_and_si256(_mm256_srli_epi32(c, 4), nibble);
    const __m256i low = _mm256_and_si256(c, nibble);
    const __m256i invalid =
        _mm256_and_si256(_mm256_shuffle_epi8(invalidLows, low), _mm256_shuffle_epi8(classes, high));
    if (_mm256_testz_si256(invalid, invalid) == 0) break;
    const __m256i roll = _mm256_shuffle_epi8(offsets, _mm256_add_epi8(high, _mm256_cmpeq_epi8(c, slash)));
    const __m256i pairs = _mm256_maddubs_epi16(_mm256_add_epi8(c, roll), _mm256_set1_epi32(0x01400140));
    const __m256i groups = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(groups, groupBytes), lanesTogether);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + written), bytes);
    written += 24;
    taken += 32;
  }
  return taken;
}

}  // namespace

std::size_t DecodeBase64Blocks(const std::uint8_t* in, std::size_t size, std::uint8_t* out, std::size_t room,
                               std::size_t& written) {
  if (size < 16) return 0;
  const VectorUnit unit = DetectedVectorUnit();
  std::size_t taken = 0;
  if (unit == VectorUnit::Avx2) taken = Decode32(in, size, out, room, written);
  if (unit != VectorUnit::None) taken += Decode16(in + taken, size - taken, out, room, written);
  return taken;
}
#else
std::size_t DecodeBase64Blocks(const std::uint8_t* /*in*/, std::size_t /*size*/, std::uint8_t* /*out*/,
                               std::size_t /*room*/, std::size_t& /*written*/) {
  return 0;
}
#endif

}  // namespace wirepeek

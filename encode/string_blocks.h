#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Sixteen bytes of a JSON string at a time, where the processor has the
// vector compares for it (SSE2 is part of every x86-64): the scan of a
// string's plain run in fewer steps than eight-byte words take.
namespace wirepeek::StringBlocks {

#if defined(__SSE2__)
inline constexpr bool kAvailable = true;

// The bytes among the 16 at `p` that a JSON string does not simply go on
// with (a quote, a backslash, a control character or a byte that is not
// ASCII), one bit each, the first byte's lowest. Signed, the bytes from
// 0x80 are below 0x20 as the control characters are: one compare for both.
inline unsigned Special(const char* p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i quotes = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'));
  const __m128i backslashes = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'));
  const __m128i low = _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(quotes, backslashes), low)));
}
#else
inline constexpr bool kAvailable = false;

inline unsigned Special(const char*) { return 0; }
#endif

}  // namespace wirepeek::StringBlocks

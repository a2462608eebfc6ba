/*
 * Finds the widest usable vector unit by asking cpuid, and answers None on processors other than
 * x86.
 */
#include "base/vector_unit.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace wirepeek {

namespace {

VectorUnit Detect() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_SSSE3) == 0) return VectorUnit::None;
  // OSXSAVE is tested first because xgetbv faults without it; mask 6 covers the XMM and YMM state
  // bits, and both must be set.
  const bool savesWideRegisters = (ecx & bit_OSXSAVE) != 0 && [] {
    unsigned low = 0;
    unsigned high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (low & 6) == 6;
  }();
  if (savesWideRegisters && __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0 && (ebx & bit_AVX2) != 0) {
    return VectorUnit::Avx2;
  }
  return VectorUnit::Ssse3;
#else
  return VectorUnit::None;
#endif
}

}  // namespace

VectorUnit DetectedVectorUnit() {
  // Initialised once, even when first calls run concurrently.
  static const VectorUnit unit = Detect();
  return unit;
}

}  // namespace wirepeek

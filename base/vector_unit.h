#pragma once

#include <cstdint>

namespace wirepeek {

// The byte-shuffling vector units that the block kernels of Base64 and hex
// use where the processor has them: a plain x86-64 may lack SSSE3, and
// AVX2 needs the operating system to save the wide registers too.
enum class VectorUnit : std::uint8_t { None, Ssse3, Avx2 };

// The widest of them here: asked of cpuid once, at the first call, not at
// every start (most runs use no kernel).
VectorUnit DetectedVectorUnit();

}  // namespace wirepeek

#include "encode/plain_scan.h"

#include "base/utf8.h"

namespace wirepeek {

namespace {

// Sixteen bytes at a time in the compiler's vector types, which become
// SIMD code where the processor has it and plain code elsewhere.
using Block = unsigned char __attribute__((vector_size(16)));
using BlockMask = decltype(Block{} < 1);

bool IsUtf8(std::string_view text) {
  while (!text.empty()) {
    const Utf8::Step step = Utf8::Next(text);
    if (!step.wellFormed) return false;
    text.remove_prefix(step.length);
  }
  return true;
}

}  // namespace

bool IsPlainText(std::string_view text) {
  BlockMask special{};
  Block all{};
  const auto check = [&](const char* p) {
    Block block;
    std::memcpy(&block, p, sizeof block);
    special |= (block < 0x20) | (block == '\\');
    all |= block;
  };
  if (text.size() >= sizeof(Block)) {
    // The last block may overlap the one before it.
    for (std::size_t i = 0; i + sizeof(Block) < text.size(); i += sizeof(Block)) check(text.data() + i);
    check(text.data() + text.size() - sizeof(Block));
  } else {
    // Padded with spaces, which are plain.
    char block[sizeof(Block)];
    std::memset(block, ' ', sizeof block);
    if (!text.empty()) std::memcpy(block, text.data(), text.size());
    check(block);
  }
  static_assert(sizeof(BlockMask) == 16 && sizeof(Block) == 16);
  std::uint64_t words[4];
  std::memcpy(words, &special, 16);
  std::memcpy(words + 2, &all, 16);
  if ((words[0] | words[1]) != 0) return false;
  constexpr std::uint64_t kHigh = 0x8080808080808080;
  return ((words[2] | words[3]) & kHigh) == 0 || IsUtf8(text);
}

}  // namespace wirepeek

#include "input/packet_text.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "input/base64.h"
#include "input/base64_url.h"
#include "input/hex.h"
#include "input/low_bytes.h"

namespace wirepeek {

namespace {

// Every byte ORed together, 64 at a step into eight words, which the
// compiler keeps in vector registers.
bool IsAscii(std::string_view text) {
  constexpr std::size_t kWords = 8;
  std::array<std::uint64_t, kWords> words{};
  std::size_t i = 0;
  for (; text.size() - i >= kWords * 8; i += kWords * 8) {
    for (std::size_t k = 0; k < kWords; ++k) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i + 8 * k, 8);
      words[k] |= word;
    }
  }
  std::uint64_t bits = 0;
  for (const std::uint64_t word : words) bits |= word;
  for (; i < text.size(); ++i) bits |= static_cast<unsigned char>(text[i]);
  return (bits & 0x8080808080808080) == 0;
}

}  // namespace

PacketDecoder::Result PacketDecoder::Decode(std::string_view text) {
  // ASCII text, the usual case, is already the low bytes of its characters;
  // only other text goes through the conversion.
  Bytes input(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  if (!IsAscii(text)) {
    // Never more bytes than the text has: a pair of units takes four.
    if (lowBytes_.size() < text.size()) lowBytes_.resize(text.size());
    input = Bytes(lowBytes_.data(), LowBytesFromUtf8(text, lowBytes_.data()));
  }
  if (encoding_ == TextEncoding::Base64Url) {
    StandardBase64FromUrl(input, standard_);
    input = Bytes(standard_.data(), standard_.size());
  }
  const bool hex = encoding_ == TextEncoding::Hex;
  const std::size_t capacity = hex ? input.size() / 2 : (input.size() >> 2) * 3;
  if (frameCapacity_ < capacity) {
    frame_ = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    frameCapacity_ = capacity;
  }
  const std::span<std::uint8_t> destination(frame_.get(), capacity);
  const TextDecodeResult result = hex ? DecodeHex(input, destination) : DecodeBase64(input, destination);
  if (result.status != OperationStatus::Done) return {result.status, {}};
  return {result.status, Bytes(frame_.get(), result.written)};
}

void AppendMessage(DecodeFailure failure, std::string& out) {
  out += failure.encoding == TextEncoding::Hex ? "Hex decode returned " : "Base64 decode returned ";
  out += NameOf(failure.status);
}

bool IsBlank(std::string_view text) { return text.find_first_not_of("\t\n\r ") == std::string_view::npos; }

}  // namespace wirepeek

/*
 * Decodes packet text, hex or Base64, into the bytes of a frame. Decode first brings the text to
 * one byte per character, then runs the decoder chosen by encoding_. Both buffers belong to the
 * PacketDecoder and are reused, growing only when a longer text needs it.
 */
#include "app/packet_text.h"

#include "app/argument_text.h"
#include "app/base64.h"
#include "app/hex.h"
#include "app/string_extensions.h"

namespace wirepeek {

namespace {

bool IsAscii(std::string_view text) {
  unsigned char bits = 0;
  // The high bit survives the OR if any byte has it; empty text counts as ASCII.
  for (const char character : text) bits |= static_cast<unsigned char>(character);
  return bits < 0x80;
}

}  // namespace

PacketDecoder::Result PacketDecoder::Decode(std::string_view text) {
  // ASCII text, the usual case, is already the low bytes of its characters;
  // only other text goes through the conversion.
  Bytes input(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  if (!IsAscii(text)) {
    const std::u16string characters = Utf16FromUtf8(text);
    if (lowBytes_.size() < characters.size()) lowBytes_.resize(characters.size());
    // Sized to the text, so the characters always fit.
    StringExtensions::ToSpan(characters, lowBytes_);
    // lowBytes_ may be longer from an earlier text, so only this text's part is used.
    input = Bytes(lowBytes_.data(), characters.size());
  }
  const bool hex = encoding_ == TextEncoding::Hex;
  // Two hex digits make a byte and four Base64 characters at most three: 10 characters give room
  // for 6.
  const std::size_t capacity = hex ? input.size() / 2 : (input.size() >> 2) * 3;
  if (frameCapacity_ < capacity) {
    frame_ = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    frameCapacity_ = capacity;
  }
  const std::span<std::uint8_t> destination(frame_.get(), capacity);
  const TextDecodeResult result = hex ? DecodeHex(input, destination) : DecodeBase64(input, destination);
  if (result.status != OperationStatus::Done) return {result.status, {}};
  // Points into frame_, which the next Decode overwrites or replaces.
  return {result.status, Bytes(frame_.get(), result.written)};
}

std::string PacketDecoder::StatusLine(OperationStatus status) const {
  std::string line =
      encoding_ == TextEncoding::Hex ? "Error: Hex decode returned " : "Error: Base64 decode returned ";
  line += NameOf(status);
  return line;
}

bool IsBlank(std::string_view text) { return text.find_first_not_of("\t\n\r ") == std::string_view::npos; }

}  // namespace wirepeek

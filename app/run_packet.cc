/*
 * Decodes the packet argument from Base64 into a buffer that the result owns. Failure is told by a
 * non-empty statusLine, which a caller must check before using the bytes.
 */
#include "app/run_packet.h"

#include <vector>

#include "app/argument_text.h"
#include "app/base64.h"
#include "app/string_extensions.h"

namespace wirepeek {

namespace {

bool IsAscii(std::string_view text) {
  // Gathers the bits of every byte, so one byte from 0x80 up is enough to fail the test.
  unsigned char bits = 0;
  for (const char character : text) bits |= static_cast<unsigned char>(character);
  return bits < 0x80;
}

}  // namespace

RunPacket::Decoded RunPacket::DecodeArgument(std::string_view argument) {
  // An ASCII argument, the usual case, is already the low bytes of its UTF-16
  // text; only another one goes through the conversion.
  Bytes input(reinterpret_cast<const std::uint8_t*>(argument.data()), argument.size());
  // Declared out here because `input` may view it until decoding is done.
  std::vector<std::uint8_t> converted;
  if (!IsAscii(argument)) {
    const std::u16string text = Utf16FromUtf8(argument);
    converted.resize(text.size());
    if (!StringExtensions::ToSpan(text, converted)) {
      Decoded failed;
      failed.statusLine = "Error reading input";
      return failed;
    }
    input = converted;
  }
  // An upper bound: "TQ==" reserves 3 bytes but decodes to 1, so `size` comes from `written`.
  const std::size_t capacity = (input.size() >> 2) * 3;
  Decoded decoded;
  decoded.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
  const Base64DecodeResult result = DecodeBase64(input, std::span(decoded.bytes.get(), capacity));
  if (result.status != OperationStatus::Done) {
    decoded.statusLine = std::string("Error: Base64 decode returned ") + std::string(NameOf(result.status));
    return decoded;
  }
  decoded.size = result.written;
  return decoded;
}

}  // namespace wirepeek

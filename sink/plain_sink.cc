#include "sink/plain_sink.h"

#include <cstdint>
#include <cstring>

#include "base/utf8.h"
#include "sink/text_runs.h"
#include "text/character_encoding.h"

namespace wirepeek {

namespace {

constexpr std::string_view kReplacementUtf8 = "\xef\xbf\xbd";
constexpr std::uint64_t kHighBits = 0x8080808080808080;

// The length of the leading run of characters below 0x80, eight at a time.
std::size_t AsciiPrefix(std::string_view text) {
  std::size_t length = 0;
  for (std::uint64_t word; text.size() - length >= sizeof word; length += sizeof word) {
    std::memcpy(&word, text.data() + length, sizeof word);
    if ((word & kHighBits) != 0) break;
  }
  while (length < text.size() && static_cast<unsigned char>(text[length]) < 0x80) ++length;
  return length;
}

}  // namespace

// A word at a time, since the pieces are mostly a few characters long.
bool PlainSink::CopyIfAscii(std::string_view text, char* out) {
  const char* in = text.data();
  std::size_t left = text.size();
  std::uint64_t bits = 0;
  for (; left >= 8; left -= 8, in += 8, out += 8) {
    std::uint64_t word;
    std::memcpy(&word, in, 8);
    std::memcpy(out, &word, 8);
    bits |= word;
  }
  if (left >= 4) {
    std::uint32_t word;
    std::memcpy(&word, in, 4);
    std::memcpy(out, &word, 4);
    bits |= word;
    left -= 4;
    in += 4;
    out += 4;
  }
  for (; left > 0; --left) {
    *out++ = *in;
    bits |= static_cast<unsigned char>(*in++);
  }
  return (bits & kHighBits) == 0;
}

// Runs of ASCII are copied whole, and only the others are encoded one by one.
void PlainSink::WriteEncoded(std::string_view text) {
  WriteInRuns(buffer_, text, AsciiPrefix, [this](std::string_view rest) {
    const CharacterEncoding::Encoded& encoded = CharacterEncoding::kFile[static_cast<unsigned char>(rest[0])];
    buffer_.Append(std::string_view(encoded.bytes.data(), encoded.length));
    return std::size_t{1};
  });
}

void PlainSink::WriteUtf8Data(std::string_view text) {
  WriteInRuns(buffer_, text, AsciiPrefix, [this](std::string_view rest) {
    const Utf8::Step step = Utf8::Next(rest);
    buffer_.Append(step.wellFormed ? rest.substr(0, step.length) : kReplacementUtf8);
    return step.length;
  });
}

}  // namespace wirepeek

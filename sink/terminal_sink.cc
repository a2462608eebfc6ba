#include "sink/terminal_sink.h"

#include <cstring>

#include "base/utf8.h"
#include "sink/text_runs.h"
#include "text/character_encoding.h"

namespace wirepeek {

namespace {

// The length of the leading run of printable ASCII (0x20 to 0x7e), eight at
// a time: a byte below 0x20 borrows, one of 0x7f or more carries or has its
// high bit, and either marks the word.
std::size_t PrintablePrefix(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  std::size_t length = 0;
  for (std::uint64_t word; text.size() - length >= sizeof word; length += sizeof word) {
    std::memcpy(&word, text.data() + length, sizeof word);
    if ((((word - 0x20 * kOnes) | (word + kOnes) | word) & kHighBits) != 0) break;
  }
  while (length < text.size()) {
    const auto character = static_cast<unsigned char>(text[length]);
    if (character < 0x20 || character >= 0x7f) break;
    ++length;
  }
  return length;
}

// The bytes of a character's encoding.
std::string_view EncodedText(const CharacterEncoding::Encoded& encoded) {
  return {encoded.bytes.data(), encoded.length};
}

}  // namespace

void TerminalSink::WriteData(std::string_view text) {
  if (text.empty()) return;
  BeforeText();
  WriteInRuns(buffer_, text, PrintablePrefix, [this](std::string_view rest) {
    buffer_.Append(EncodedText(CharacterEncoding::kTerminal[static_cast<unsigned char>(rest[0])]));
    return std::size_t{1};
  });
}

// SGR foreground sequences, by console colour number, then the reset.
const std::array<std::array<char, 8>, 17> TerminalSink::kColorSequences = {{
    {"\x1b[30m"},
    {"\x1b[34m"},
    {"\x1b[32m"},
    {"\x1b[36m"},
    {"\x1b[31m"},
    {"\x1b[35m"},
    {"\x1b[33m"},
    {"\x1b[37m"},
    {"\x1b[90m"},
    {"\x1b[94m"},
    {"\x1b[92m"},
    {"\x1b[96m"},
    {"\x1b[91m"},
    {"\x1b[95m"},
    {"\x1b[93m"},
    {"\x1b[97m"},
    {"\x1b[0m"},
}};

void TerminalSink::WriteUtf8Data(std::string_view text) {
  if (text.empty()) return;
  BeforeText();
  WriteInRuns(buffer_, text, PrintablePrefix, [this](std::string_view rest) {
    const Utf8::Step step = Utf8::Next(rest);
    if (step.codePoint < 0x100) {
      // A control, or a character of the first 256, shown as in byte-wise text.
      buffer_.Append(EncodedText(CharacterEncoding::kTerminal[step.codePoint]));
    } else {
      buffer_.Append(step.wellFormed ? rest.substr(0, step.length) : "\xef\xbf\xbd");
    }
    return step.length;
  });
}

void TerminalSink::SendReset() {
  if (sent_ != kNoColor && sent_ != kReset) buffer_.Append("\x1b[0m");
}

void TerminalSink::SendColorAgain() {
  if (sent_ == kNoColor) return;
  buffer_.Append(std::string_view(kColorSequences[sent_].data(), sent_ == kReset ? 4 : 5));
}

}  // namespace wirepeek

/*
 * Turns typed values into characters in small stack buffers and passes them to the virtual Write,
 * so that an implementation supplies only text, colour and line ends.
 */
#include "testing/console.h"

#include <algorithm>

#include "text/text_forms.h"

namespace wirepeek {

namespace {

template <typename Format, typename Value>
void WriteFormatted(Console& console, Format format, Value value) {
  char text[TextForms::kMaxLength];
  const char* end = format(text, value);
  // The formatter returns the position after its last character, and nothing terminates the text.
  // The view is valid only during this call.
  console.Write(std::string_view(text, static_cast<std::size_t>(end - text)));
}

}  // namespace

void Console::WriteInt64(std::int64_t value) { WriteFormatted(*this, TextForms::FormatInt64, value); }

void Console::WriteBoolean(bool value) { Write(TextForms::BooleanText(value)); }

void Console::WriteDouble(double value) { WriteFormatted(*this, TextForms::FormatDouble, value); }

void Console::WriteSingle(float value) { WriteFormatted(*this, TextForms::FormatSingle, value); }

void Console::WriteDuration(std::int64_t ticks) { WriteFormatted(*this, TextForms::FormatDuration, ticks); }

void Console::WriteUtcDateTime(TextForms::UtcInstant instant) {
  WriteFormatted(*this, TextForms::FormatUtcDateTime, instant);
}

void Console::WriteHex(Bytes bytes) {
  constexpr std::size_t kChunk = 256;
  char text[2 * kChunk];
  // Each byte takes two digits: 600 bytes go out as 256, 256 and 88, in pieces of 512, 512 and 176
  // characters.
  while (!bytes.empty()) {
    const Bytes chunk = bytes.first(std::min(kChunk, bytes.size()));
    const char* end = TextForms::FormatHex(text, chunk);
    Write(std::string_view(text, static_cast<std::size_t>(end - text)));
    bytes = bytes.subspan(chunk.size());
  }
}

void Console::WriteSpaces(std::int32_t count) {
  static constexpr std::string_view kSpaces =
      "                                                                ";
  // Zero or less writes nothing; a negative count must not reach the cast, which would make it
  // huge.
  while (count > 0) {
    const auto chunk = std::min<std::size_t>(static_cast<std::size_t>(count), kSpaces.size());
    Write(kSpaces.substr(0, chunk));
    count -= static_cast<std::int32_t>(chunk);
  }
}

}  // namespace wirepeek

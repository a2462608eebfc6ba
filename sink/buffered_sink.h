#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/bytes.h"
#include "sink/output_buffer.h"
#include "text/text_forms.h"

namespace wirepeek {

// What the two sinks on a device share: the program's own texts, line ends
// and numbers, formatted straight into the buffer. `Derived` supplies
// BeforeText(), which runs before every visible piece (a terminal sends its
// colour there), and WriteData() for packet bytes, which each device shows
// its own way.
template <typename Derived>
class BufferedSink {
 public:
  // `lineEnd` is CR LF unless the user asked for LF.
  // REQUIRES: `lineEnd` is one or two characters.
  explicit BufferedSink(OutputBuffer& buffer, std::string_view lineEnd = "\r\n")
      : buffer_(buffer), lineEndLength_(lineEnd.size()) {
    assert(lineEnd.size() == 1 || lineEnd.size() == 2);
    lineEnd.copy(lineEnd_.data(), lineEnd.size());
  }

  // The program's own text: characters below 0x80 and no controls.
  [[gnu::always_inline]] void Write(std::string_view text) {
    if (text.empty()) return;
    self().BeforeText();
    buffer_.Append(text);
  }
  void Write(char character) { Write(std::string_view(&character, 1)); }
  // A line end shows no colour, so it sends none. Both bytes are stored
  // and the length tells how many count.
  [[gnu::always_inline]] void WriteLine() {
    if (buffer_.HasRoom(lineEnd_.size())) {
      char* end = buffer_.End();
      std::memcpy(end, lineEnd_.data(), lineEnd_.size());
      buffer_.Commit(end + lineEndLength_);
      return;
    }
    buffer_.Append(std::string_view(lineEnd_.data(), lineEndLength_));
  }
  void WriteLine(std::string_view text) {
    Write(text);
    WriteLine();
  }

  const char* LineEnd() const { return lineEnd_.data(); }
  std::size_t LineEndLength() const { return lineEndLength_; }

  // Hands what is buffered to the device now, as before a wait for input.
  void Flush() { buffer_.Flush(); }

  void WriteInt64(std::int64_t value) { Format(TextForms::FormatInt64, value); }
  void WriteBoolean(bool value) { Write(TextForms::BooleanText(value)); }
  void WriteDouble(double value) { Format(TextForms::FormatDouble, value); }
  void WriteSingle(float value) { Format(TextForms::FormatSingle, value); }
  void WriteDuration(std::int64_t ticks) { Format(TextForms::FormatDuration, ticks); }
  void WriteUtcDateTime(TextForms::UtcInstant instant) { Format(TextForms::FormatUtcDateTime, instant); }
  void WriteHex(Bytes bytes) {
    if (bytes.empty()) return;
    self().BeforeText();
    constexpr std::size_t kChunk = TextForms::kMaxLength / 2;
    while (!bytes.empty()) {
      const Bytes chunk = bytes.first(std::min(kChunk, bytes.size()));
      PutFormatted(TextForms::FormatHex, chunk);
      bytes = bytes.subspan(chunk.size());
    }
  }
  void WriteSpaces(std::int32_t count) {
    if (count <= 0) return;
    self().BeforeText();
    const auto size = static_cast<std::size_t>(count);
    if (buffer_.HasRoom(size)) {
      char* room = buffer_.End();
      std::memset(room, ' ', size);
      buffer_.Commit(room + size);
      return;
    }
    static constexpr std::string_view kSpaces =
        "                                                                ";
    for (std::size_t left = size; left > 0;) {
      const std::size_t chunk = std::min(left, kSpaces.size());
      buffer_.Append(kSpaces.substr(0, chunk));
      left -= chunk;
    }
  }

 protected:
  OutputBuffer& buffer_;

 private:
  std::array<char, 2> lineEnd_{};
  std::size_t lineEndLength_;

  Derived& self() { return static_cast<Derived&>(*this); }

  // Inline, so that the form is a direct call, not one through a pointer.
  template <typename FormatFunction, typename Value>
  [[gnu::always_inline]] void Format(FormatFunction format, Value value) {
    self().BeforeText();
    PutFormatted(format, value);
  }
  // In place when the buffer has room for the longest form, else through a
  // copy that the buffer can split at its end.
  template <typename FormatFunction, typename Value>
  [[gnu::always_inline]] void PutFormatted(FormatFunction format, Value value) {
    if (buffer_.HasRoom(TextForms::kMaxLength)) {
      char* room = buffer_.End();
      buffer_.Commit(format(room, value));
      return;
    }
    char text[TextForms::kMaxLength];
    const char* end = format(text, value);
    buffer_.Append(std::string_view(text, static_cast<std::size_t>(end - text)));
  }
};

}  // namespace wirepeek

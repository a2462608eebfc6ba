#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/line_separator.h"
#include "app/message_head.h"
#include "app/string_extensions.h"
#include "base/bytes.h"
#include "console/console_color.h"
#include "console/text_forms.h"

namespace wirepeek {

// The walk's events as coloured text on `Sink`: the program's classic
// output. Every header, value and error line leaves White in force.
template <typename Sink>
class TextRenderer {
 public:
  // With `utf8`, string contents and map keys are read as UTF-8 rather than
  // one character per byte, where the sink can show them.
  explicit TextRenderer(Sink& sink, bool utf8 = false) : out_(sink), utf8_(utf8) {}

  void BeginMessage(const MessageHead& head) {
    if (head.Rtt()) {
      writeRttHeader(head.RttResponse());
    } else {
      writeUpdateHeader(head.topicId, head.timestamp);
    }
    out_.SetForegroundColor(ConsoleColor::White);
  }
  void EndMessage(const MessageHead& head) {
    if (head.RttResponse()) {
      write(ConsoleColor::DarkGray, " with ");
      out_.SetForegroundColor(ConsoleColor::Cyan);
      out_.WriteDuration(static_cast<std::int64_t>(head.timestamp));
      out_.SetForegroundColor(ConsoleColor::White);
    }
    out_.WriteLine();
  }
  void EndFrame() {}
  // Error lines of every kind printed so far.
  std::uint64_t ErrorLines() const { return errorLines_; }

  // The line for packet text that is not a packet, in no colour.
  void StatusLine(std::string_view line) {
    ++errorLines_;
    out_.WriteLine(line);
  }
  // With -l, before each packet: the line naming its line number, after
  // which the packet prints as it would alone, from the default colour.
  void BeginLine(std::uint64_t lineNumber) {
    out_.SetForegroundColor(ConsoleColor::DarkGray);
    out_.Write(LineSeparator(lineNumber));
    out_.WriteLine();
    out_.ResetColor();
  }

  // The red error line, at the offset where the reader stands.
  void Error(std::string_view message, std::int32_t offset) {
    ++errorLines_;
    out_.SetForegroundColor(ConsoleColor::Red);
    std::string line = "Error: ";
    line += message;
    line += " at ";
    line += std::to_string(offset);
    out_.WriteData(line);
    out_.WriteLine();
    out_.SetForegroundColor(ConsoleColor::White);
  }

  // An update's typed value.
  void TypedBoolean(bool value) {
    writeTopicSet(ConsoleColor::DarkYellow);
    out_.WriteBoolean(value);
    out_.SetForegroundColor(ConsoleColor::White);
  }
  void TypedFloat64(double value) {
    writeTopicSet(ConsoleColor::DarkCyan);
    out_.WriteDouble(value);
    out_.SetForegroundColor(ConsoleColor::White);
  }
  void TypedInt64(std::int64_t value) {
    writeTopicSet(ConsoleColor::DarkCyan);
    out_.WriteInt64(value);
    out_.SetForegroundColor(ConsoleColor::White);
  }
  void TypedFloat32(float value) {
    writeTopicSet(ConsoleColor::DarkCyan);
    out_.WriteSingle(value);
    out_.SetForegroundColor(ConsoleColor::White);
  }
  void TypedString(Bytes value) {
    write(ConsoleColor::DarkGray, "Topic set to: \"");
    out_.SetForegroundColor(ConsoleColor::Green);
    writeText(value);
    write(ConsoleColor::DarkGray, "\"");
    out_.SetForegroundColor(ConsoleColor::White);
  }
  // An RTT message's time; only the date shows, whatever type carried it.
  template <typename Value>
  void RttDate(Value /*value*/, TextForms::UtcInstant instant) {
    out_.SetForegroundColor(ConsoleColor::DarkCyan);
    out_.WriteUtcDateTime(instant);
    out_.SetForegroundColor(ConsoleColor::White);
  }

  // The generic value printer's tokens.
  void Integer(std::int64_t value) {
    out_.SetForegroundColor(ConsoleColor::DarkCyan);
    out_.WriteInt64(value);
    out_.SetForegroundColor(ConsoleColor::White);
  }
  void Nil() {
    write(ConsoleColor::DarkRed, "null");
    out_.SetForegroundColor(ConsoleColor::White);
  }
  void Boolean(bool value) {
    out_.SetForegroundColor(ConsoleColor::DarkYellow);
    out_.WriteBoolean(value);
    out_.SetForegroundColor(ConsoleColor::White);
  }
  void Float(float value) {
    out_.SetForegroundColor(ConsoleColor::DarkCyan);
    out_.WriteSingle(value);
    out_.SetForegroundColor(ConsoleColor::White);
  }
  void String(Bytes value) {
    write(ConsoleColor::DarkGray, "\"");
    out_.SetForegroundColor(ConsoleColor::Green);
    writeText(value);
    write(ConsoleColor::DarkGray, "\"");
    out_.SetForegroundColor(ConsoleColor::White);
  }
  void Binary(Bytes value) {
    out_.SetForegroundColor(ConsoleColor::DarkYellow);
    out_.WriteHex(value);
    out_.SetForegroundColor(ConsoleColor::White);
  }
  void Unknown(std::uint8_t /*code*/) {
    write(ConsoleColor::DarkGray, "<unknown>");
    out_.WriteLine();
    out_.SetForegroundColor(ConsoleColor::White);
  }
  // An opening bracket; an empty container closes on the same line.
  void OpenContainer(bool isMap, std::int32_t count) {
    writeBracket(isMap ? '{' : '[');
    if (count > 0) {
      out_.WriteLine();
      return;
    }
    writeBracket(isMap ? '}' : ']');
  }
  void ElementSeparator() {
    writeBracket(',');
    out_.WriteLine();
  }
  void ArrayElement(std::int32_t depth) { writeDepth(depth); }
  void MapKey(std::int32_t depth, Bytes key) {
    writeDepth(depth);
    out_.SetForegroundColor(ConsoleColor::Yellow);
    writeText(key);
    write(ConsoleColor::DarkGray, ": ");
    out_.SetForegroundColor(ConsoleColor::White);
  }
  void CloseContainer(bool isMap, std::int32_t depth) {
    out_.WriteLine();
    writeDepth(depth);
    writeBracket(isMap ? '}' : ']');
  }
  // A map cut short at a key it cannot read shows no closing bracket.
  void CutContainer(bool /*isMap*/) {}

 private:
  void writeUpdateHeader(std::int64_t topicId, std::uint64_t timestamp) {
    write(ConsoleColor::DarkCyan, "Packet");
    write(ConsoleColor::DarkGray, " update '");
    out_.SetForegroundColor(ConsoleColor::White);
    out_.WriteInt64(topicId);
    write(ConsoleColor::DarkGray, "' at ");
    out_.SetForegroundColor(ConsoleColor::Cyan);
    // The timestamp's 64 bits are a signed count of 100-nanosecond ticks.
    out_.WriteDuration(static_cast<std::int64_t>(timestamp));
    write(ConsoleColor::DarkGray, ":");
    out_.WriteLine();
  }
  void writeRttHeader(bool response) {
    write(ConsoleColor::DarkYellow, "RTT");
    if (response) {
      write(ConsoleColor::DarkMagenta, " response");
      write(ConsoleColor::White, " to client ");
    } else {
      write(ConsoleColor::DarkGray, " request");
      write(ConsoleColor::White, " from client ");
    }
    write(ConsoleColor::DarkGray, "@ ");
  }
  void writeTopicSet(ConsoleColor valueColor) {
    write(ConsoleColor::DarkGray, "Topic set to: ");
    out_.SetForegroundColor(valueColor);
  }
  void writeBracket(char bracket) {
    out_.SetForegroundColor(ConsoleColor::DarkGray);
    out_.Write(bracket);
    out_.SetForegroundColor(ConsoleColor::White);
  }
  void writeText(Bytes bytes) {
    if constexpr (requires { out_.WriteUtf8Data(std::string_view()); }) {
      if (utf8_) {
        out_.WriteUtf8Data(StringExtensions::AsCharacters(bytes));
        return;
      }
    }
    StringExtensions::Write(bytes, out_);
  }
  void writeDepth(std::int32_t count) { out_.WriteSpaces(count); }
  void write(ConsoleColor color, std::string_view text) {
    out_.SetForegroundColor(color);
    out_.Write(text);
  }

  Sink& out_;
  bool utf8_;
  std::uint64_t errorLines_ = 0;
};

}  // namespace wirepeek

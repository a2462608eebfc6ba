#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/line_number.h"
#include "base/string_extensions.h"
#include "input/capture/capture_events.h"
#include "input/har_reader.h"
#include "input/packet_text.h"
#include "render/capture_lines.h"
#include "render/capture_writes.h"
#include "render/line_separator.h"
#include "render/message_origin.h"
#include "sink/console_color.h"
#include "sink/in_place_text.h"
#include "sink/short_text.h"
#include "text/text_forms.h"
#include "walk/container_stack.h"
#include "walk/message_head.h"
#include "walk/walk_error.h"

namespace wirepeek {

// The walk's events as coloured text on `Sink`: the program's classic
// output. Every header, value and error line leaves White in force. Pieces
// of bounded length go through the sink's Bounded, which a file sink writes
// at one cursor; the helpers below are written once for either kind of sink.
template <typename Sink>
class TextRenderer {
 public:
  // With `utf8`, string contents and map keys are read as UTF-8 rather than
  // one character per byte, where the sink can show them.
  explicit TextRenderer(Sink& sink, bool utf8 = false) : out_(sink), utf8_(utf8) {}

  void BeginMessage(const MessageHead& head) {
    out_.Bounded(kHeaderRoom, [&](auto& s) {
      if (head.Rtt()) {
        writeRttHeader(s, head.RttResponse());
      } else {
        writeUpdateHeader(s, head.topicId, head.timestamp);
      }
      s.SetForegroundColor(ConsoleColor::White);
    });
  }
  void EndMessage(const MessageHead& head) {
    out_.Bounded(kFormRoom, [&](auto& s) {
      if (head.RttResponse()) {
        write(s, ConsoleColor::DarkGray, " with ");
        s.SetForegroundColor(ConsoleColor::Cyan);
        s.WriteDuration(head.timestamp);
        s.SetForegroundColor(ConsoleColor::White);
      }
      s.WriteLine();
    });
  }
  void EndFrame(const ContainerStack& /*open*/) {}
  // Text lines need no closing when memory runs out.
  void CloseAfterOutOfMemory(const ContainerStack& /*open*/) {}
  // Error lines of every kind printed so far.
  std::uint64_t ErrorLines() const { return errorLines_; }

  // The line for packet text that is not a packet, in no colour.
  void StatusLine(DecodeFailure failure) {
    ++errorLines_;
    std::string line = "Error: ";
    AppendMessage(failure, line);
    out_.WriteLine(line);
  }
  // With -l, before each packet: the line naming its line number, after
  // which the packet prints as it would alone, from the default colour.
  void BeginLine(LineNumber lineNumber) {
    out_.SetForegroundColor(ConsoleColor::DarkGray);
    WriteLineSeparator(lineNumber, line_);
    out_.Write(line_);
    out_.WriteLine();
    out_.ResetColor();
  }
  // A message of an export that the browser could not have written, in no
  // colour, as a status line.
  void ExportProblem(HarProblem problem) {
    ++errorLines_;
    std::string line = "Error: ";
    AppendMessage(problem, line);
    out_.WriteLine(line);
  }
  // Before each packet of an export: the line naming where it came from,
  // like BeginLine's.
  void BeginExportMessage(const MessageOrigin& origin) {
    const OriginSeparator separator = SeparatorOf(origin);
    out_.SetForegroundColor(ConsoleColor::DarkGray);
    out_.Write(separator.head);
    if constexpr (requires { out_.WriteUtf8Data(std::string_view()); }) {
      out_.WriteUtf8Data(origin.url);
    } else {
      out_.WriteData(origin.url);
    }
    out_.Write(separator.tail);
    out_.WriteLine();
    out_.ResetColor();
  }

  // With --field, before each packet: its line's other fields.
  void BeginFields(std::span<const std::string_view> fields) {
    out_.SetForegroundColor(ConsoleColor::DarkGray);
    // A log's own text, read as UTF-8 where the sink can.
    if constexpr (requires { out_.WriteUtf8Data(std::string_view()); }) {
      out_.WriteUtf8Data(FieldsSeparator(fields));
    } else {
      out_.WriteData(FieldsSeparator(fields));
    }
    out_.WriteLine();
    out_.ResetColor();
  }
  // A line without the field that holds the packet, in no colour.
  void FieldMissing(std::size_t field) {
    ++errorLines_;
    out_.WriteLine("Error: " + MissingFieldMessage(field));
  }
  // With --pcap: before each packet, the line that places it in the
  // capture; after it the packet prints as it would alone.
  void BeginCapturePacket(const CaptureContext& context) { captureLine(CaptureLines::Separator(context)); }
  void EndCapturePacket() {}
  // A connection or message of the capture that is not decoded.
  void Report(const CaptureContext& context, const CaptureReport& report) {
    captureLine(CaptureLines::ReportLine(context, report));
  }
  // A capture's red error line, at a position in a stream or the file.
  void CaptureError(const CaptureContext* /*context*/, std::string_view message, std::uint64_t position) {
    ++errorLines_;
    CaptureWrites::ErrorLine(out_, message, position);
  }

  // The red error line, at the offset where the reader stands.
  void Error(const WalkError& error) {
    ++errorLines_;
    out_.SetForegroundColor(ConsoleColor::Red);
    // Most packets of a cut log end in an error: its line is written in
    // the kept string, whose room the next one reuses.
    line_ = "Error: ";
    AppendMessage(error, line_);
    line_ += " at ";
    line_ += std::to_string(error.offset);
    out_.WriteData(line_);
    out_.WriteLine();
    out_.SetForegroundColor(ConsoleColor::White);
  }

  // An update's typed value.
  void TypedBoolean(bool value) {
    out_.Bounded(kFormRoom, [&](auto& s) {
      writeTopicSet(s, ConsoleColor::DarkYellow);
      s.WriteBoolean(value);
      s.SetForegroundColor(ConsoleColor::White);
    });
  }
  void TypedFloat64(double value) {
    out_.Bounded(kFormRoom, [&](auto& s) {
      writeTopicSet(s, ConsoleColor::DarkCyan);
      s.WriteDouble(value);
      s.SetForegroundColor(ConsoleColor::White);
    });
  }
  void TypedInt64(std::int64_t value) {
    out_.Bounded(kFormRoom, [&](auto& s) {
      writeTopicSet(s, ConsoleColor::DarkCyan);
      s.WriteInt64(value);
      s.SetForegroundColor(ConsoleColor::White);
    });
  }
  void TypedFloat32(float value) {
    out_.Bounded(kFormRoom, [&](auto& s) {
      writeTopicSet(s, ConsoleColor::DarkCyan);
      s.WriteSingle(value);
      s.SetForegroundColor(ConsoleColor::White);
    });
  }
  void TypedString(Bytes value) {
    write(out_, ConsoleColor::DarkGray, "Topic set to: \"");
    out_.SetForegroundColor(ConsoleColor::Green);
    writeText(value);
    write(out_, ConsoleColor::DarkGray, "\"");
    out_.SetForegroundColor(ConsoleColor::White);
  }
  // An RTT message's time; only the date shows, whatever type carried it.
  template <typename Value>
  void RttDate(Value /*value*/, TextForms::UtcInstant instant) {
    out_.Bounded(kFormRoom, [&](auto& s) {
      s.SetForegroundColor(ConsoleColor::DarkCyan);
      s.WriteUtcDateTime(instant);
      s.SetForegroundColor(ConsoleColor::White);
    });
  }

  // The generic value printer's tokens.
  void Integer(std::int64_t value) {
    out_.Bounded(kFormRoom, [&](auto& s) {
      s.SetForegroundColor(ConsoleColor::DarkCyan);
      s.WriteInt64(value);
      s.SetForegroundColor(ConsoleColor::White);
    });
  }
  void Nil() {
    write(out_, ConsoleColor::DarkRed, "null");
    out_.SetForegroundColor(ConsoleColor::White);
  }
  void Boolean(bool value) {
    out_.SetForegroundColor(ConsoleColor::DarkYellow);
    out_.WriteBoolean(value);
    out_.SetForegroundColor(ConsoleColor::White);
  }
  void Float(float value) {
    out_.Bounded(kFormRoom, [&](auto& s) {
      s.SetForegroundColor(ConsoleColor::DarkCyan);
      s.WriteSingle(value);
      s.SetForegroundColor(ConsoleColor::White);
    });
  }
  // The text form prints every float token at 32-bit precision.
  void Float64(double value) { Float(static_cast<float>(value)); }
  void String(Bytes value) {
    const std::string_view text = StringExtensions::AsCharacters(value);
    if (isShortAsIs(text)) {
      out_.Bounded(kFormRoom, [&](auto& s) {
        write(s, ConsoleColor::DarkGray, "\"");
        s.SetForegroundColor(ConsoleColor::Green);
        s.WriteData(text);
        write(s, ConsoleColor::DarkGray, "\"");
        s.SetForegroundColor(ConsoleColor::White);
      });
      return;
    }
    write(out_, ConsoleColor::DarkGray, "\"");
    out_.SetForegroundColor(ConsoleColor::Green);
    writeText(value);
    write(out_, ConsoleColor::DarkGray, "\"");
    out_.SetForegroundColor(ConsoleColor::White);
  }
  void Binary(Bytes value) {
    out_.SetForegroundColor(ConsoleColor::DarkYellow);
    out_.WriteHex(value);
    out_.SetForegroundColor(ConsoleColor::White);
  }
  void Unknown(std::uint8_t /*code*/) {
    write(out_, ConsoleColor::DarkGray, "<unknown>");
    out_.WriteLine();
    out_.SetForegroundColor(ConsoleColor::White);
  }
  // An opening bracket; an empty container closes on the same line.
  void OpenContainer(bool isMap, std::int32_t count) {
    out_.Bounded(kFormRoom, [&](auto& s) {
      writeBracket(s, isMap ? '{' : '[');
      if (count > 0) {
        s.WriteLine();
        return;
      }
      writeBracket(s, isMap ? '}' : ']');
    });
  }
  void ElementSeparator() {
    out_.Bounded(kFormRoom, [&](auto& s) { writeSeparator(s); });
  }
  // What goes before an element's value, after the separator from the
  // element before when `following`. Shallow elements, and keys that the
  // sink writes as they are, go in one piece.
  void ArrayElement(std::int32_t depth, bool following) {
    if (depth <= kMaxSpaces) {
      out_.Bounded(kElementRoom, [&](auto& s) {
        if (following) writeSeparator(s);
        s.WriteSpaces(depth);
      });
      return;
    }
    if (following) ElementSeparator();
    writeDepth(depth);
  }
  void MapKey(std::int32_t depth, Bytes key, bool following) {
    const std::string_view text = StringExtensions::AsCharacters(key);
    if (depth <= kMaxSpaces && isShortAsIs(text)) {
      out_.Bounded(kElementRoom, [&](auto& s) {
        if (following) writeSeparator(s);
        s.WriteSpaces(depth);
        s.SetForegroundColor(ConsoleColor::Yellow);
        s.WriteData(text);
        write(s, ConsoleColor::DarkGray, ": ");
        s.SetForegroundColor(ConsoleColor::White);
      });
      return;
    }
    if (following) ElementSeparator();
    writeDepth(depth);
    out_.SetForegroundColor(ConsoleColor::Yellow);
    writeText(key);
    write(out_, ConsoleColor::DarkGray, ": ");
    out_.SetForegroundColor(ConsoleColor::White);
  }
  void CloseContainer(bool isMap, std::int32_t depth) {
    if (depth <= kMaxSpaces) {
      out_.Bounded(kElementRoom, [&](auto& s) {
        s.WriteLine();
        s.WriteSpaces(depth);
        writeBracket(s, isMap ? '}' : ']');
      });
      return;
    }
    out_.WriteLine();
    writeDepth(depth);
    writeBracket(out_, isMap ? '}' : ']');
  }
  // A map cut short at a key it cannot read shows no closing bracket.
  void CutContainer(bool /*isMap*/) {}

 private:
  // Room for the longest header, and for the longest form with the few
  // characters around it.
  static constexpr std::size_t kHeaderRoom = 96;
  static constexpr std::size_t kFormRoom = 64;
  // The deepest indentation written in place, and room for it with a
  // separator, a short key and the characters around it.
  static constexpr std::int32_t kMaxSpaces = InPlaceText<>::kMaxSpaces;
  static constexpr std::size_t kElementRoom = kMaxSpaces + kFormRoom;

  // A DarkGray line of its own; what follows starts from the default colour.
  void captureLine(std::string_view line) {
    out_.SetForegroundColor(ConsoleColor::DarkGray);
    out_.WriteData(line);
    out_.WriteLine();
    out_.ResetColor();
  }

  // Whether `data` is short enough to go in a piece and the sink writes
  // it as it is.
  static bool isShortAsIs(std::string_view data) {
    return data.size() <= ShortText::kMaxLength && Sink::WritesAsIs(ShortText(data));
  }

  template <typename S>
  [[gnu::always_inline]] static void writeUpdateHeader(S& s, std::int64_t topicId, std::int64_t timestamp) {
    write(s, ConsoleColor::DarkCyan, "Packet");
    write(s, ConsoleColor::DarkGray, " update '");
    s.SetForegroundColor(ConsoleColor::White);
    s.WriteInt64(topicId);
    write(s, ConsoleColor::DarkGray, "' at ");
    s.SetForegroundColor(ConsoleColor::Cyan);
    s.WriteDuration(timestamp);
    write(s, ConsoleColor::DarkGray, ":");
    s.WriteLine();
  }
  template <typename S>
  [[gnu::always_inline]] static void writeRttHeader(S& s, bool response) {
    write(s, ConsoleColor::DarkYellow, "RTT");
    if (response) {
      write(s, ConsoleColor::DarkMagenta, " response");
      write(s, ConsoleColor::White, " to client ");
    } else {
      write(s, ConsoleColor::DarkGray, " request");
      write(s, ConsoleColor::White, " from client ");
    }
    write(s, ConsoleColor::DarkGray, "@ ");
  }
  template <typename S>
  [[gnu::always_inline]] static void writeTopicSet(S& s, ConsoleColor valueColor) {
    write(s, ConsoleColor::DarkGray, "Topic set to: ");
    s.SetForegroundColor(valueColor);
  }
  template <typename S>
  [[gnu::always_inline]] static void writeBracket(S& s, char bracket) {
    s.SetForegroundColor(ConsoleColor::DarkGray);
    s.Write(bracket);
    s.SetForegroundColor(ConsoleColor::White);
  }
  template <typename S>
  [[gnu::always_inline]] static void writeSeparator(S& s) {
    writeBracket(s, ',');
    s.WriteLine();
  }
  template <typename S>
  [[gnu::always_inline]] static void write(S& s, ConsoleColor color, std::string_view text) {
    s.SetForegroundColor(color);
    s.Write(text);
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

  Sink& out_;
  bool utf8_;
  std::uint64_t errorLines_ = 0;
  // The text of a separator or error line, kept so that each packet of a
  // log does not allocate its own.
  std::string line_;
};

}  // namespace wirepeek

#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/string_extensions.h"
#include "render/dumped_token.h"
#include "render/line_separator.h"
#include "render/token_extents.h"
#include "sink/console_color.h"
#include "text/decimal_length.h"

namespace wirepeek {

// The annotated dump as text lines on `Sink`:
//
//   OFFSET +LENGTH  HEX BYTES (up to 16)  INDENT FORMAT  ROLE  VALUE
//
// Offsets are decimal, as wide as the frame's length needs. A container's
// length is its whole extent; its bytes are those of its header.
template <typename Sink>
class DumpText {
 public:
  explicit DumpText(Sink& sink) : out_(sink) {}

  void BeginFrame(Bytes frame) {
    frame_ = frame;
    width_ = static_cast<std::int32_t>(DecimalLength(frame.size()));
  }
  void StatusLine(std::string_view line) { out_.WriteLine(line); }
  void BeginLine(std::uint64_t lineNumber) {
    out_.SetForegroundColor(ConsoleColor::DarkGray);
    out_.Write(LineSeparator(lineNumber));
    out_.WriteLine();
    out_.ResetColor();
  }

  void Token(const DumpedToken& token) {
    const auto size = static_cast<std::int32_t>(token.bytes.size());
    const std::int32_t firstRow = std::min(size, kRowBytes);
    writePlace(token.offset, token.extent);
    writeRow(token.bytes.first(static_cast<std::size_t>(firstRow)));
    writeIndent(token.depth);
    out_.SetForegroundColor(ConsoleColor::Cyan);
    const std::string_view format = token.FormatName();
    out_.Write(format);
    out_.WriteSpaces(kFormatWidth - static_cast<std::int32_t>(format.size()));
    out_.WriteSpaces(kRoleWidth - writeRole(token));
    out_.Write("  ");
    writeValue(token);
    endLine();
    if (size > kRowBytes) writeRest(token.offset, token.bytes);
  }

  void NotRead(std::int32_t offset, std::int32_t length, std::int32_t /*depth*/) {
    writePlace(offset, length);
    out_.Write("not read: ");
    out_.WriteInt64(length);
    out_.Write(length == 1 ? " byte" : " bytes");
    endLine();
  }

  // The error line as the text output prints it, then the bytes around the
  // offset it names, with a caret under the byte there; and for a failure
  // inside a raw payload, the same around the inner token that failed.
  void Error(std::string_view message, std::int32_t offset, std::int32_t innerOffset) {
    out_.SetForegroundColor(ConsoleColor::Red);
    std::string line = "Error: ";
    line += message;
    line += " at ";
    line += std::to_string(offset);
    out_.WriteData(line);
    out_.WriteLine();
    out_.SetForegroundColor(ConsoleColor::White);
    const std::int32_t first = writeWindow(offset);
    writeCaret(offset - first, "");
    if (innerOffset < 0) return;
    // The inner token is most often in the same bytes; else in its own.
    constexpr std::string_view kInner = " the token that failed in the raw payload";
    if (innerOffset >= first && innerOffset <= offset) {
      writeCaret(innerOffset - first, kInner);
      return;
    }
    writeCaret(innerOffset - writeWindow(innerOffset), kInner);
  }

 private:
  static constexpr std::int32_t kRowBytes = 16;
  // Tokens up to this many rows show all their bytes; longer ones their
  // first and last rows.
  static constexpr std::int32_t kWholeRows = 4;
  static constexpr std::int32_t kHexWidth = kRowBytes * 3 - 1;
  static constexpr std::int32_t kFormatWidth = 17;
  // Wide enough for every role but the keyed values'.
  static constexpr std::int32_t kRoleWidth = 16;
  // Two spaces a level up to this depth; deeper lines show the depth.
  static constexpr std::int32_t kIndentLevels = 16;
  static constexpr std::size_t kStringShown = 40;

  // "xx " for every byte.
  static constexpr std::array<std::array<char, 3>, 256> kHex = [] {
    std::array<std::array<char, 3>, 256> table{};
    constexpr std::string_view kDigits = "0123456789abcdef";
    for (std::size_t b = 0; b < table.size(); ++b) table[b] = {kDigits[b >> 4], kDigits[b & 15], ' '};
    return table;
  }();

  void writePlace(std::int32_t offset, std::int32_t extent) {
    out_.SetForegroundColor(ConsoleColor::DarkGray);
    writeNumber(offset, width_, true);
    out_.Write(" +");
    if (extent < 0) {
      out_.Write('?');
      out_.WriteSpaces(width_ - 1);
    } else {
      writeNumber(extent, width_, false);
    }
    out_.Write("  ");
  }
  void writeNumber(std::int64_t value, std::int32_t width, bool right) {
    const auto digits = static_cast<std::int32_t>(DecimalLength(static_cast<std::uint64_t>(value)));
    if (right) out_.WriteSpaces(width - digits);
    out_.WriteInt64(value);
    if (!right) out_.WriteSpaces(width - digits);
  }
  // Up to 16 bytes in hex, padded to the width of 16, and the gap after.
  void writeRow(Bytes row) {
    std::array<char, kRowBytes * 3> text;
    std::size_t length = 0;
    for (const std::uint8_t byte : row) {
      std::copy(kHex[byte].begin(), kHex[byte].end(), text.begin() + static_cast<std::ptrdiff_t>(length));
      length += 3;
    }
    out_.Write(std::string_view(text.data(), length));
    out_.WriteSpaces(kHexWidth + 2 - static_cast<std::int32_t>(length));
  }
  void writeIndent(std::int32_t depth) {
    if (depth <= kIndentLevels) {
      out_.WriteSpaces(2 * depth);
      return;
    }
    // As wide as the deepest indentation, the depth at its end.
    std::string text = "(depth " + std::to_string(depth) + ") ";
    out_.WriteSpaces(2 * kIndentLevels - static_cast<std::int32_t>(text.size()));
    out_.Write(text);
  }
  // The rows of a long token after its first; of a very long one only the
  // last, after the count of the bytes left out.
  void writeRest(std::int32_t offset, Bytes bytes) {
    const auto size = static_cast<std::int32_t>(bytes.size());
    const std::int32_t rows = (size + kRowBytes - 1) / kRowBytes;
    std::int32_t row = 1;
    if (rows > kWholeRows) {
      const std::int32_t last = size - kRowBytes;
      out_.SetForegroundColor(ConsoleColor::DarkGray);
      out_.WriteSpaces(2 * width_ + 4);
      out_.Write("... ");
      out_.WriteInt64(last - kRowBytes);
      out_.Write(" bytes ...");
      endLine();
      writeRowLine(offset + last, bytes.subspan(static_cast<std::size_t>(last)));
      return;
    }
    for (; row < rows; ++row) {
      const std::int32_t at = row * kRowBytes;
      writeRowLine(offset + at, bytes.subspan(static_cast<std::size_t>(at),
                                              static_cast<std::size_t>(std::min(kRowBytes, size - at))));
    }
  }
  void writeRowLine(std::int32_t offset, Bytes row) {
    out_.SetForegroundColor(ConsoleColor::DarkGray);
    writeNumber(offset, width_, true);
    out_.WriteSpaces(width_ + 4);
    std::array<char, kRowBytes * 3> text;
    std::size_t length = 0;
    for (const std::uint8_t byte : row) {
      std::copy(kHex[byte].begin(), kHex[byte].end(), text.begin() + static_cast<std::ptrdiff_t>(length));
      length += 3;
    }
    out_.Write(std::string_view(text.data(), length - 1));
    endLine();
  }

  static std::string_view DataTypeName(std::uint64_t code) {
    constexpr std::array<std::string_view, 21> kNames = {
        "boolean",    "float64",
        "int",        "float32",
        "str",        "raw",
        "",           "",
        "",           "",
        "",           "",
        "",           "",
        "",           "",
        "bool array", "float64 array",
        "int array",  "float32 array",
        "str array",
    };
    return code < kNames.size() ? kNames[code] : std::string_view();
  }

  // The role's text; returns its length in characters.
  std::int32_t writeRole(const DumpedToken& token) {
    using Kind = TokenRole::Kind;
    out_.SetForegroundColor(ConsoleColor::White);
    std::int32_t length = 0;
    const auto write = [&](std::string_view text) {
      out_.Write(text);
      length += static_cast<std::int32_t>(text.size());
    };
    const auto writeNumber = [&](std::int64_t value) {
      out_.WriteInt64(value);
      length += static_cast<std::int32_t>(DecimalLength(static_cast<std::uint64_t>(value)));
    };
    switch (token.role.kind) {
      case Kind::Message:
        write("message ");
        writeNumber(token.message);
        break;
      case Kind::TopicId:
        write("topic id");
        break;
      case Kind::Timestamp:
        write("timestamp");
        break;
      case Kind::DataTypeCode:
        write("data type code");
        break;
      case Kind::Value:
        write("value");
        break;
      case Kind::RawPayload:
        write("raw payload");
        break;
      case Kind::Element:
        write("element [");
        writeNumber(token.role.index);
        write("]");
        break;
      case Kind::Key:
        write("key");
        break;
      case Kind::KeyedValue:
        write("value of \"");
        length += writeShort(token.key);
        write("\"");
        break;
    }
    if (token.payloadOffset >= 0) {
      write(" (payload +");
      writeNumber(token.payloadOffset);
      write(")");
    }
    return length;
  }

  // A string's first characters, one a byte, and "..." when there are more.
  // Returns its length in characters.
  std::int32_t writeShort(Bytes bytes) {
    const std::size_t shown = std::min(bytes.size(), kStringShown);
    StringExtensions::Write(bytes.first(shown), out_);
    if (bytes.size() == shown) return static_cast<std::int32_t>(shown);
    out_.Write("...");
    return static_cast<std::int32_t>(shown + 3);
  }

  void writeValue(const DumpedToken& token) {
    using Value = DumpedToken::Value;
    using Kind = TokenRole::Kind;
    switch (token.role.kind) {
      case Kind::Message:
        out_.SetForegroundColor(ConsoleColor::DarkGray);
        if (token.extent == TokenExtents::kCut) {
          out_.Write("cut short");
        } else if (token.extent == TokenExtents::kUnmeasured) {
          out_.Write("not measured");
        } else {
          out_.Write("bytes ");
          out_.WriteInt64(token.offset);
          out_.Write(" to ");
          out_.WriteInt64(token.offset + token.extent - 1);
        }
        return;
      case Kind::TopicId:
        if (token.value == Value::Signed) {
          out_.SetForegroundColor(ConsoleColor::White);
          out_.WriteInt64(token.integer);
          return;
        }
        break;
      case Kind::Timestamp:
        out_.SetForegroundColor(ConsoleColor::Cyan);
        out_.WriteDuration(static_cast<std::int64_t>(token.value == Value::Signed
                                                         ? static_cast<std::uint64_t>(token.integer)
                                                         : token.unsignedInteger));
        return;
      case Kind::DataTypeCode: {
        const std::uint64_t code =
            token.value == Value::Signed ? static_cast<std::uint64_t>(token.integer) : token.unsignedInteger;
        out_.SetForegroundColor(ConsoleColor::DarkCyan);
        out_.WriteInt64(static_cast<std::int64_t>(code));
        out_.SetForegroundColor(ConsoleColor::DarkGray);
        const std::string_view name = DataTypeName(code);
        out_.Write(" (");
        out_.Write(name.empty() ? std::string_view("invalid") : name);
        out_.Write(")");
        return;
      }
      case Kind::RawPayload:
        out_.SetForegroundColor(ConsoleColor::DarkYellow);
        writeCount(token.data.size(), " byte", " bytes");
        return;
      case Kind::Key:
        out_.SetForegroundColor(ConsoleColor::Yellow);
        writeShort(token.data);
        return;
      default:
        break;
    }
    switch (token.value) {
      case Value::Signed:
        out_.SetForegroundColor(ConsoleColor::DarkCyan);
        out_.WriteInt64(token.integer);
        return;
      case Value::Unsigned: {
        out_.SetForegroundColor(ConsoleColor::DarkCyan);
        std::array<char, 24> digits;
        const auto end = std::to_chars(digits.begin(), digits.end(), token.unsignedInteger).ptr;
        out_.Write(std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())));
        return;
      }
      case Value::Float32:
        out_.SetForegroundColor(ConsoleColor::DarkCyan);
        out_.WriteSingle(token.float32);
        return;
      case Value::Float64:
        out_.SetForegroundColor(ConsoleColor::DarkCyan);
        out_.WriteDouble(token.float64);
        return;
      case Value::Nil:
        out_.SetForegroundColor(ConsoleColor::DarkRed);
        out_.Write("null");
        return;
      case Value::Boolean:
        out_.SetForegroundColor(ConsoleColor::DarkYellow);
        out_.WriteBoolean(token.integer != 0);
        return;
      case Value::String:
        out_.SetForegroundColor(ConsoleColor::DarkGray);
        out_.Write('"');
        out_.SetForegroundColor(ConsoleColor::Green);
        writeShort(token.data);
        out_.SetForegroundColor(ConsoleColor::DarkGray);
        out_.Write('"');
        return;
      case Value::Binary:
        out_.SetForegroundColor(ConsoleColor::DarkYellow);
        writeCount(token.data.size(), " byte", " bytes");
        return;
      case Value::Array:
        out_.SetForegroundColor(ConsoleColor::DarkGray);
        writeCount(token.count, " element", " elements");
        return;
      case Value::Map:
        out_.SetForegroundColor(ConsoleColor::DarkGray);
        writeCount(token.count, " entry", " entries");
        return;
      case Value::NotRead:
        out_.SetForegroundColor(ConsoleColor::DarkGray);
        out_.Write("<unknown>, not read");
        return;
    }
  }
  void writeCount(std::uint64_t count, std::string_view one, std::string_view many) {
    out_.WriteInt64(static_cast<std::int64_t>(count));
    out_.Write(count == 1 ? one : many);
  }

  // The 16 bytes before `offset`, the byte at it and the 15 after, from
  // the offset it returns.
  std::int32_t writeWindow(std::int32_t offset) {
    const auto size = static_cast<std::int32_t>(frame_.size());
    const std::int32_t first = std::max(0, offset - kRowBytes);
    const std::int32_t last = std::min(size, offset + kRowBytes);
    out_.SetForegroundColor(ConsoleColor::DarkGray);
    writeNumber(first, width_, true);
    out_.WriteSpaces(width_ + 4);
    for (std::int32_t at = first; at < last; ++at) {
      const auto& hex = kHex[frame_[static_cast<std::size_t>(at)]];
      out_.Write(std::string_view(hex.data(), at + 1 < last ? 3 : 2));
    }
    out_.WriteLine();
    return first;
  }
  // A caret under the byte `column` bytes into the window; past the end of
  // the frame, just after its last byte.
  void writeCaret(std::int32_t column, std::string_view note) {
    out_.SetForegroundColor(ConsoleColor::Red);
    out_.WriteSpaces(2 * width_ + 4 + 3 * column);
    out_.Write("^^");
    out_.Write(note);
    endLine();
  }

  void endLine() {
    out_.WriteLine();
    out_.SetForegroundColor(ConsoleColor::White);
  }

  Sink& out_;
  Bytes frame_;
  std::int32_t width_ = 1;
};

}  // namespace wirepeek

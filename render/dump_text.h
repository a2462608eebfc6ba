#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/bytes.h"
#include "base/line_number.h"
#include "base/string_extensions.h"
#include "msgpack/message_pack_code.h"
#include "render/capture_lines.h"
#include "render/capture_writes.h"
#include "render/dumped_token.h"
#include "render/line_separator.h"
#include "render/message_origin.h"
#include "render/running_decimal.h"
#include "render/token_extents.h"
#include "render/usual_head_tokens.h"
#include "sink/console_color.h"
#include "sink/short_text.h"
#include "sink/text_window.h"
#include "text/decimal_length.h"
#include "text/digit_pairs.h"
#include "text/integer_text.h"
#include "walk/data_type.h"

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
    // An offset's word keeps its last `width_` digits, spaces after them.
    const auto width = static_cast<std::size_t>(width_);
    rightShift_ = width < kWordDigits ? 8 * (kWordDigits - width) : 0;
    rightFill_ = width < kWordDigits ? kSpaceWord << (8 * width) : 0;
  }
  // Packet text that is not a packet: the text output's status line.
  void StatusLine(std::string_view message) {
    out_.Write("Error: ");
    out_.WriteLine(message);
  }
  void BeginLine(LineNumber lineNumber) {
    out_.SetForegroundColor(ConsoleColor::DarkGray);
    out_.Write(LineSeparator(lineNumber));
    out_.WriteLine();
    out_.ResetColor();
  }

  void BeginCapturePacket(const CaptureContext& context) { captureLine(CaptureLines::Separator(context)); }
  // Before each message of an export, the line the text output gives it.
  void BeginExportMessage(const MessageOrigin& origin) {
    const OriginSeparator separator = SeparatorOf(origin);
    out_.SetForegroundColor(ConsoleColor::DarkGray);
    out_.Write(separator.head);
    out_.WriteData(origin.url);
    out_.Write(separator.tail);
    out_.WriteLine();
    out_.ResetColor();
  }
  void EndCapturePacket() {}
  void Report(const CaptureContext& context, const CaptureReport& report) {
    captureLine(CaptureLines::ReportLine(context, report));
  }
  // A capture's error line, at a position in a stream or the file: no
  // frame's bytes to show around it.
  void CaptureError(const CaptureContext* /*context*/, std::string_view message, std::uint64_t position) {
    CaptureWrites::ErrorLine(out_, message, position);
  }

  void Token(const DumpedToken& token) {
    // A line goes in one piece unless packet bytes on it need the sink's
    // own way of writing them.
    if ((token.key.empty() || writesAsIs(token.key)) &&
        (token.value != DumpedToken::Value::String || writesAsIs(token.data))) {
      out_.Bounded(kLineRoom + kSpill, [&](auto& s) { writeLine(s, token); });
    } else {
      writeLine(out_, token);
    }
    if (token.bytes.size() > kRowBytes) writeRest(token.offset, token.bytes);
  }

  // A head in its usual form: its four lines, as the tokens' lines would be,
  // in one piece, from what the walk read: nothing is decoded again.
  void UsualHead(const UsualHeadTokens& head) {
    out_.Bounded(4 * kLineRoom + kSpill, [&](auto& s) { writeHead(s, head); });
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
    CaptureWrites::ErrorLine(out_, message, static_cast<std::uint64_t>(offset));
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
  static constexpr std::ptrdiff_t kIndentWidth = std::ptrdiff_t{2} * kIndentLevels;
  static constexpr std::size_t kStringShown = TextWindow::kMaxLength;
  // Room for the offset, the length, a row of bytes and the deepest
  // indentation; for a whole line of the most its pieces can take.
  static constexpr std::size_t kPrefixRoom = 2 * 11 + 4 + kRowBytes * 3 + 2 + 2 * kIndentLevels + 4;
  static constexpr std::size_t kLineRoom = kPrefixRoom + kFormatWidth + 2 * (16 + kStringShown + 32);
  // What a line written in place may store past its end: blanks and the
  // spill of numbers, later overwritten or left uncommitted.
  static constexpr std::size_t kSpill = IntegerText::kRoom + kRoleWidth;

  // "xx  " for every byte.
  static constexpr std::array<std::array<char, 4>, 256> kHex4 = [] {
    std::array<std::array<char, 4>, 256> table{};
    constexpr std::string_view kDigits = "0123456789abcdef";
    for (std::size_t b = 0; b < table.size(); ++b) table[b] = {kDigits[b >> 4], kDigits[b & 15], ' ', ' '};
    return table;
  }();
  // Each format name padded to the format column.
  static constexpr std::array<std::array<char, kFormatWidth>, 256> kFormats = [] {
    std::array<std::array<char, kFormatWidth>, 256> table{};
    for (std::size_t code = 0; code < table.size(); ++code) {
      table[code].fill(' ');
      MessagePackCode::NameByCode[code].copy(table[code].data(), kFormatWidth);
    }
    return table;
  }();

  // Whether `S` writes in place, where a piece may be composed at its cursor.
  template <typename S>
  static constexpr bool Composes = requires(S& s) {
    s.WriteComposed([](char* at) { return at; });
  };

  // A number: composed in place inline, or through the sink's form.
  template <typename S>
  static void writeInteger(S& s, std::int64_t value) {
    if constexpr (Composes<S>) {
      s.WriteComposed([&](char* at) { return IntegerText::Write(at, value); });
    } else {
      s.WriteInt64(value);
    }
  }

  // Whether the frame holds a whole window from these bytes on, so that
  // their shown part is checked and copied in one go.
  bool inWindow(Bytes bytes) const { return TextWindow::Reaches(frame_, bytes); }
  static TextWindow window(Bytes bytes) { return TextWindow::Shown(bytes); }

  // Whether the sink writes the shown part of these packet bytes (of the
  // frame) as they are, so that a line written in place may hold them.
  bool writesAsIs(Bytes bytes) const {
    if (inWindow(bytes)) return Sink::WritesAsIs(window(bytes));
    const std::string_view text =
        StringExtensions::AsCharacters(bytes.first(std::min(bytes.size(), kStringShown)));
    for (std::size_t at = 0; at < text.size(); at += ShortText::kMaxLength) {
      if (!Sink::WritesAsIs(ShortText(text.substr(at, ShortText::kMaxLength)))) return false;
    }
    return true;
  }

  // A token's first line, on the sink or in place.
  template <typename S>
  [[gnu::always_inline]] void writeLine(S& s, const DumpedToken& token) {
    writeLineStart(s, token.offset, token.extent, token.bytes, token.depth);
    writeRoleColumn(s, token);
    writeValue(s, token);
    endLine(s);
  }

  // The lines of a usual head: each piece is the one its token's line
  // would have, chosen by the role known here.
  template <typename S>
  void writeHead(S& s, const UsualHeadTokens& head) {
    using Kind = TokenRole::Kind;
    writeLineStart(s, head.offset, head.extent, headBytes(head.offset, 1), 0);
    writeMessageRole(s, head.message);
    writeMessageValue(s, head.offset, head.extent);
    endLine(s);
    const Bytes topic = headBytes(head.TopicOffset(), head.topicSize);
    writeLineStart(s, head.TopicOffset(), head.topicSize, topic, 1);
    writeFixedRole(s, Kind::TopicId);
    // A topic id in a uint form shows as an unsigned value does.
    s.SetForegroundColor(MessagePackCode::IsUnsignedInteger(topic[0]) ? ConsoleColor::DarkCyan
                                                                      : ConsoleColor::White);
    writeInteger(s, head.head.topicId);
    endLine(s);
    writeLineStart(s, head.TimestampOffset(), head.timestampSize,
                   headBytes(head.TimestampOffset(), head.timestampSize), 1);
    writeFixedRole(s, Kind::Timestamp);
    s.SetForegroundColor(ConsoleColor::Cyan);
    s.WriteDuration(head.head.timestamp);
    endLine(s);
    writeLineStart(s, head.CodeOffset(), 1, headBytes(head.CodeOffset(), 1), 1);
    writeFixedRole(s, Kind::DataTypeCode);
    writeDataTypeCode(s, head.head.dataType);
    endLine(s);
  }
  Bytes headBytes(std::int32_t offset, std::int32_t length) const {
    return frame_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
  }

  // A line's place, bytes and indentation, and its format.
  template <typename S>
  [[gnu::always_inline]] void writeLineStart(S& s, std::int32_t offset, std::int32_t extent, Bytes bytes,
                                             std::int32_t depth) {
    s.SetForegroundColor(ConsoleColor::DarkGray);
    if constexpr (Composes<S>) {
      s.WriteComposed([&](char* at) __attribute__((always_inline)) {
        return composePrefix(at, offset, extent, bytes, depth);
      });
    } else {
      std::array<char, kPrefixRoom> prefix;
      const char* end = composePrefix(prefix.data(), offset, extent, bytes, depth);
      s.Write(std::string_view(prefix.data(), static_cast<std::size_t>(end - prefix.data())));
    }
    s.SetForegroundColor(ConsoleColor::Cyan);
    s.Write(std::string_view(kFormats[bytes[0]].data(), kFormatWidth));
  }
  template <typename S>
  static void endLine(S& s) {
    s.WriteLine();
    s.SetForegroundColor(ConsoleColor::White);
  }

  // The digits of `value` ending at `end`.
  static void PutDigits(char* end, std::uint32_t value) {
    while (value >= 100) {
      end -= 2;
      std::memcpy(end, &TextForms::kDigitPairs[std::size_t{2} * (value % 100)], 2);
      value /= 100;
    }
    if (value >= 10) {
      std::memcpy(end - 2, &TextForms::kDigitPairs[std::size_t{2} * value], 2);
    } else {
      end[-1] = static_cast<char>('0' + value);
    }
  }
  // The offset, the length, the first row of bytes and the indentation, in
  // their columns; returns their end. Each piece is a wide store into blanks,
  // and the stores that follow overwrite what it spills.
  [[gnu::always_inline]] char* composePrefix(char* p, std::int32_t offset, std::int32_t extent, Bytes bytes,
                                             std::int32_t depth) {
    std::memset(p, ' ', kPrefixRoom);
    const auto width = static_cast<std::size_t>(width_);
    const auto start = static_cast<std::uint32_t>(offset);
    const auto length = static_cast<std::uint32_t>(extent);
    if (width <= kWordDigits) {
      putRight(p, start);
      p[width + 1] = '+';
      if (extent < 0) {
        p[width + 2] = '?';
      } else {
        PutLeft(p + width + 2, length);
      }
    } else {
      PutDigits(p + width, start);
      p[width + 1] = '+';
      if (extent < 0) {
        p[width + 2] = '?';
      } else {
        PutDigits(p + width + 2 + DecimalLength(length), length);
      }
    }
    char* hex = p + 2 * width + 4;
    putRow(hex, bytes);
    char* indent = hex + kHexWidth + 2;
    if (depth <= kIndentLevels) return indent + std::ptrdiff_t{2} * depth;
    // As wide as the deepest indentation, the depth at its end.
    char* end = indent + kIndentWidth - 1;
    *--end = ')';
    PutDigits(end, static_cast<std::uint32_t>(depth));
    end -= DecimalLength(static_cast<std::uint32_t>(depth));
    constexpr std::string_view kDepth = "(depth ";
    kDepth.copy(end - kDepth.size(), kDepth.size());
    return indent + kIndentWidth;
  }

  // Offsets of frames below 10^8 bytes are one word of digits each.
  static constexpr std::size_t kWordDigits = 8;
  static constexpr std::int32_t kWordLimit = 100'000'000;
  static constexpr std::uint64_t kSpaceWord = 0x20202020'20202020;
  // Eight bytes at `p`: `value` right-aligned in the offset column, spaces
  // after it.
  [[gnu::always_inline]] void putRight(char* p, std::uint32_t value) {
    const std::uint64_t digits = offsets_.Digits(value);
    const std::uint64_t zeros = (std::uint64_t{1} << (8 * IntegerText::LeadingZeros(digits))) - 1;
    const std::uint64_t spaced = (digits & ~zeros) | (kSpaceWord & zeros);
    const std::uint64_t word = spaced >> rightShift_ | rightFill_;
    std::memcpy(p, &word, 8);
  }
  // Eight bytes at `p`: `value`'s digits, then spaces; two bytes for the
  // lengths of most tokens.
  static void PutLeft(char* p, std::uint32_t value) {
    if (value < TextForms::kSmallNumbersLeft.size()) {
      std::memcpy(p, TextForms::kSmallNumbersLeft[value].data(), 2);
      return;
    }
    const std::uint64_t digits = IntegerText::EightDigitWord(value);
    const unsigned shift = 8 * IntegerText::LeadingZeros(digits);
    const std::uint64_t word = digits >> shift | (kSpaceWord & ~(~std::uint64_t{0} >> shift));
    std::memcpy(p, &word, 8);
  }

  // The first row of a token's bytes in hex, on blanks. Where the frame
  // holds a whole row from the token on, the bytes go four at a time, with
  // no branch on the length inside a group, and the pieces past the token
  // are blanked again.
  [[gnu::always_inline]] void putRow(char* hex, Bytes bytes) const {
    const std::size_t size = std::min<std::size_t>(bytes.size(), kRowBytes);
    const std::uint8_t* in = bytes.data();
    if (frame_.data() + frame_.size() - in < kRowBytes) {
      for (std::size_t k = 0; k < size; ++k) std::memcpy(hex + 3 * k, kHex4[in[k]].data(), 4);
      return;
    }
    constexpr std::ptrdiff_t kGroup = std::ptrdiff_t{3} * 4;
    PutFour(hex, in);
    if (size > 4) PutFour(hex + kGroup, in + 4);
    if (size > 8) PutFour(hex + 2 * kGroup, in + 8);
    if (size > 12) PutFour(hex + 3 * kGroup, in + 12);
    std::memset(hex + 3 * size - 1, ' ', 16);
  }
  // Four bytes a store, the fourth a space that the next one overwrites.
  [[gnu::always_inline]] static void PutFour(char* hex, const std::uint8_t* in) {
    for (std::size_t k = 0; k < 4; ++k) std::memcpy(hex + 3 * k, kHex4[in[k]].data(), 4);
  }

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
      std::memcpy(text.data() + length, kHex4[byte].data(), 3);
      length += 3;
    }
    out_.Write(std::string_view(text.data(), length - 1));
    endLine();
  }

  // The role, padded to its column, and the gap after: a role of a
  // message's head or of a plain value is one copy of its padded text.
  template <typename S>
  void writeRoleColumn(S& s, const DumpedToken& token) {
    if (token.payloadOffset < 0 && !kFixedRoles[static_cast<std::size_t>(token.role.kind)].empty()) {
      writeFixedRole(s, token.role.kind);
      return;
    }
    if constexpr (Composes<S>) {
      s.SetForegroundColor(ConsoleColor::White);
      s.WriteComposed([&](char* at) { return composeRole(at, token); });
    } else {
      s.WriteSpaces(std::max(0, kRoleWidth - writeRole(s, token)) + 2);
    }
  }
  template <typename S>
  static void writeFixedRole(S& s, TokenRole::Kind kind) {
    s.SetForegroundColor(ConsoleColor::White);
    s.Write(std::string_view(kPaddedRoles[static_cast<std::size_t>(kind)].data(), kRoleWidth + 2));
  }
  // A message's role, "message N", padded to its column.
  template <typename S>
  void writeMessageRole(S& s, std::int32_t message) {
    s.SetForegroundColor(ConsoleColor::White);
    if constexpr (Composes<S>) {
      s.WriteComposed([&](char* at) { return padRole(at, putMessageRole(at, message)); });
    } else {
      std::int32_t length = 0;
      writeCounted(s, "message ", length);
      writeCounted(s, message, length);
      s.WriteSpaces(std::max(0, kRoleWidth - length) + 2);
    }
  }
  char* putMessageRole(char* at, std::int32_t message) {
    return putNumber(Put(at, "message "), messages_, message);
  }
  // Blanks from a role's end over what its numbers spilled, to the column's
  // end and the gap after it; returns where the gap ends.
  static char* padRole(char* at, char* end) {
    std::memset(end, ' ', kRoleWidth);
    return std::max(end, at + kRoleWidth) + 2;
  }
  // A role that has a number or a key in it, in place: its pieces, then
  // blanks over what the numbers spilled, to the column's end and the gap.
  // The key's bytes are known to be written as they are.
  char* composeRole(char* at, const DumpedToken& token) {
    using Kind = TokenRole::Kind;
    char* end = at;
    switch (token.role.kind) {
      case Kind::Message:
        end = putMessageRole(end, token.message);
        break;
      case Kind::Element:
        end = Put(end, "element [");
        end = putNumber(end, elements_, token.role.index);
        *end++ = ']';
        break;
      case Kind::KeyedValue: {
        end = Put(end, "value of \"");
        const std::size_t shown = std::min(token.key.size(), kStringShown);
        if (inWindow(token.key)) {
          end = window(token.key).CopyTo(end);
        } else {
          const std::string_view key = StringExtensions::AsCharacters(token.key.first(shown));
          for (std::size_t piece = 0; piece < key.size(); piece += ShortText::kMaxLength) {
            const ShortText text(key.substr(piece, ShortText::kMaxLength));
            text.CopyTo(end + piece);
          }
          end += shown;
        }
        if (token.key.size() > shown) end = Put(end, "...");
        *end++ = '"';
        break;
      }
      default: {
        const auto kind = static_cast<std::size_t>(token.role.kind);
        std::memcpy(end, kPaddedRoles[kind].data(), kRoleWidth);
        end += kFixedRoles[kind].size();
        break;
      }
    }
    if (token.payloadOffset >= 0) {
      end = Put(end, " (payload +");
      end = putNumber(end, payloadOffsets_, token.payloadOffset);
      *end++ = ')';
    }
    return padRole(at, end);
  }
  // A number that steps along with the lines, as an index or an offset
  // does; its digits from `counter` while they fit one word. The indices of
  // small containers, below 100, are one pair of digits.
  // REQUIRES: `value` >= 0.
  static char* putNumber(char* at, RunningDecimal& counter, std::int32_t value) {
    if (value < 100) return PutSmall(at, static_cast<std::uint32_t>(value));
    if (value >= kWordLimit) return IntegerText::Write(at, value);
    const std::uint64_t digits = counter.Digits(static_cast<std::uint32_t>(value));
    const unsigned zeros = IntegerText::LeadingZeros(digits);
    const std::uint64_t shifted = digits >> (8 * zeros);
    std::memcpy(at, &shifted, 8);
    return at + 8 - zeros;
  }
  // A number below 100: one pair of digits, or its second alone.
  [[gnu::always_inline]] static char* PutSmall(char* at, std::uint32_t value) {
    assert(value < 100);
    const char* pair = &TextForms::kDigitPairs[std::size_t{2} * value];
    const std::size_t skip = value < 10 ? 1 : 0;
    at[0] = pair[skip];
    at[1] = pair[1];
    return at + 2 - skip;
  }
  template <std::size_t kSize>
  [[gnu::always_inline]] static char* Put(char* at, const char (&text)[kSize]) {
    std::memcpy(at, text, kSize - 1);
    return at + kSize - 1;
  }
  // The roles that are the same text for every token of their kind.
  static constexpr std::array<std::string_view, 9> kFixedRoles = {
      "", "topic id", "timestamp", "data type code", "value", "raw payload", "", "key", "",
  };
  static constexpr std::array<std::array<char, kRoleWidth + 2>, 9> kPaddedRoles = [] {
    std::array<std::array<char, kRoleWidth + 2>, 9> padded{};
    for (std::size_t kind = 0; kind < padded.size(); ++kind) {
      padded[kind].fill(' ');
      kFixedRoles[kind].copy(padded[kind].data(), kRoleWidth);
    }
    return padded;
  }();

  // " (NAME)" after a data type code below 100, "invalid" for a code that
  // names no data type; padded to one store.
  static constexpr std::size_t kCodeNameRoom = 16;
  struct CodeName {
    std::array<char, kCodeNameRoom> text;
    std::size_t length;
  };
  static constexpr std::array<CodeName, 100> kCodeNames = [] {
    std::array<CodeName, 100> names{};
    for (std::size_t code = 0; code < names.size(); ++code) {
      const std::string_view name = DataTypes::NameOf(static_cast<std::uint8_t>(code));
      const std::string_view shown = name.empty() ? std::string_view("invalid") : name;
      CodeName& entry = names[code];
      entry.text.fill(' ');
      entry.text[1] = '(';
      shown.copy(entry.text.data() + 2, kCodeNameRoom - 3);
      entry.text[2 + shown.size()] = ')';
      entry.length = shown.size() + 3;
    }
    return names;
  }();

  // Text and numbers of a role, adding to its length.
  template <typename S>
  [[gnu::always_inline]] static void writeCounted(S& s, std::string_view text, std::int32_t& length) {
    s.Write(text);
    length += static_cast<std::int32_t>(text.size());
  }
  template <typename S>
  [[gnu::always_inline]] static void writeCounted(S& s, std::int32_t value, std::int32_t& length) {
    writeInteger(s, value);
    length += static_cast<std::int32_t>(DecimalLength(static_cast<std::uint32_t>(value)));
  }

  // The role's text; returns its length in characters.
  template <typename S>
  std::int32_t writeRole(S& s, const DumpedToken& token) {
    using Kind = TokenRole::Kind;
    s.SetForegroundColor(ConsoleColor::White);
    std::int32_t length = 0;
    switch (token.role.kind) {
      case Kind::Message:
        writeCounted(s, "message ", length);
        writeCounted(s, token.message, length);
        break;
      case Kind::TopicId:
        writeCounted(s, "topic id", length);
        break;
      case Kind::Timestamp:
        writeCounted(s, "timestamp", length);
        break;
      case Kind::DataTypeCode:
        writeCounted(s, "data type code", length);
        break;
      case Kind::Value:
        writeCounted(s, "value", length);
        break;
      case Kind::RawPayload:
        writeCounted(s, "raw payload", length);
        break;
      case Kind::Element:
        writeCounted(s, "element [", length);
        writeCounted(s, token.role.index, length);
        writeCounted(s, "]", length);
        break;
      case Kind::Key:
        writeCounted(s, "key", length);
        break;
      case Kind::KeyedValue:
        writeCounted(s, "value of \"", length);
        length += writeShort(s, token.key);
        writeCounted(s, "\"", length);
        break;
    }
    if (token.payloadOffset >= 0) {
      writeCounted(s, " (payload +", length);
      writeCounted(s, token.payloadOffset, length);
      writeCounted(s, ")", length);
    }
    return length;
  }

  // A string's first characters, one a byte, and "..." when there are more.
  // Returns its length in characters.
  template <typename S>
  std::int32_t writeShort(S& s, Bytes bytes) const {
    const std::size_t shown = std::min(bytes.size(), kStringShown);
    writeShown(s, bytes, shown);
    if (bytes.size() == shown) return static_cast<std::int32_t>(shown);
    s.Write("...");
    return static_cast<std::int32_t>(shown + 3);
  }

  // The first `shown` bytes: in place as one window where the frame holds
  // it, else in pieces that a line written in place can take.
  template <typename S>
  void writeShown(S& s, Bytes bytes, std::size_t shown) const {
    if constexpr (Composes<S>) {
      if (inWindow(bytes)) {
        // Nothing is written of an empty text, not even its colour.
        if (shown > 0) s.WriteComposed([&](char* at) { return window(bytes).CopyTo(at); });
        return;
      }
    }
    const std::string_view text = StringExtensions::AsCharacters(bytes.first(shown));
    for (std::size_t at = 0; at < text.size(); at += ShortText::kMaxLength) {
      s.WriteData(text.substr(at, ShortText::kMaxLength));
    }
  }

  // Inline, so that a cursor in place stays in a register.
  template <typename S>
  [[gnu::always_inline]] void writeValue(S& s, const DumpedToken& token) {
    using Value = DumpedToken::Value;
    using Kind = TokenRole::Kind;
    switch (token.role.kind) {
      case Kind::Message:
        writeMessageValue(s, token.offset, token.extent);
        return;
      case Kind::TopicId:
        if (token.value == Value::Signed) {
          s.SetForegroundColor(ConsoleColor::White);
          writeInteger(s, token.integer);
          return;
        }
        break;
      case Kind::Timestamp:
        s.SetForegroundColor(ConsoleColor::Cyan);
        s.WriteDuration(static_cast<std::int64_t>(token.value == Value::Signed
                                                      ? static_cast<std::uint64_t>(token.integer)
                                                      : token.unsignedInteger));
        return;
      case Kind::DataTypeCode:
        writeDataTypeCode(s, token.value == Value::Signed ? static_cast<std::uint64_t>(token.integer)
                                                          : token.unsignedInteger);
        return;
      case Kind::RawPayload:
        s.SetForegroundColor(ConsoleColor::DarkYellow);
        writeCount(s, token.data.size(), " byte", " bytes");
        return;
      case Kind::Key:
        s.SetForegroundColor(ConsoleColor::Yellow);
        writeShort(s, token.data);
        return;
      default:
        break;
    }
    switch (token.value) {
      case Value::Signed:
        s.SetForegroundColor(ConsoleColor::DarkCyan);
        writeInteger(s, token.integer);
        return;
      case Value::Unsigned: {
        s.SetForegroundColor(ConsoleColor::DarkCyan);
        if (token.unsignedInteger <= static_cast<std::uint64_t>(INT64_MAX)) {
          writeInteger(s, static_cast<std::int64_t>(token.unsignedInteger));
          return;
        }
        std::array<char, 24> digits;
        const char* end = std::to_chars(digits.begin(), digits.end(), token.unsignedInteger).ptr;
        s.Write(std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())));
        return;
      }
      case Value::Float32:
        s.SetForegroundColor(ConsoleColor::DarkCyan);
        s.WriteSingle(token.float32);
        return;
      case Value::Float64:
        s.SetForegroundColor(ConsoleColor::DarkCyan);
        s.WriteDouble(token.float64);
        return;
      case Value::Nil:
        s.SetForegroundColor(ConsoleColor::DarkRed);
        s.Write("null");
        return;
      case Value::Boolean:
        s.SetForegroundColor(ConsoleColor::DarkYellow);
        s.WriteBoolean(token.integer != 0);
        return;
      case Value::String:
        s.SetForegroundColor(ConsoleColor::DarkGray);
        s.Write('"');
        s.SetForegroundColor(ConsoleColor::Green);
        writeShort(s, token.data);
        s.SetForegroundColor(ConsoleColor::DarkGray);
        s.Write('"');
        return;
      case Value::Binary:
        s.SetForegroundColor(ConsoleColor::DarkYellow);
        writeCount(s, token.data.size(), " byte", " bytes");
        return;
      case Value::Array:
        s.SetForegroundColor(ConsoleColor::DarkGray);
        writeCount(s, token.count, " element", " elements");
        return;
      case Value::Map:
        s.SetForegroundColor(ConsoleColor::DarkGray);
        writeCount(s, token.count, " entry", " entries");
        return;
      case Value::NotRead:
        s.SetForegroundColor(ConsoleColor::DarkGray);
        s.Write("<unknown>, not read");
        return;
    }
  }
  // "bytes FIRST to LAST", or what stopped the message's measure.
  template <typename S>
  void writeMessageValue(S& s, std::int32_t offset, std::int32_t extent) {
    s.SetForegroundColor(ConsoleColor::DarkGray);
    if (extent == TokenExtents::kCut) {
      s.Write("cut short");
    } else if (extent == TokenExtents::kUnmeasured) {
      s.Write("not measured");
    } else if constexpr (Composes<S>) {
      s.WriteComposed([&](char* at) {
        at = putNumber(Put(at, "bytes "), offsets_, offset);
        return putNumber(Put(at, " to "), messageEnds_, offset + extent - 1);
      });
    } else {
      s.Write("bytes ");
      writeInteger(s, offset);
      s.Write(" to ");
      writeInteger(s, offset + extent - 1);
    }
  }
  // The code and the name of its data type, or "invalid".
  template <typename S>
  static void writeDataTypeCode(S& s, std::uint64_t code) {
    s.SetForegroundColor(ConsoleColor::DarkCyan);
    if constexpr (Composes<S>) {
      // A code below 100, as every code of a data type is: its digits,
      // then its name's padded text, each one store.
      if (code < kCodeNames.size()) {
        s.WriteComposed([&](char* at) { return PutSmall(at, static_cast<std::uint32_t>(code)); });
        s.SetForegroundColor(ConsoleColor::DarkGray);
        s.WriteComposed([&](char* at) {
          std::memcpy(at, kCodeNames[code].text.data(), kCodeNameRoom);
          return at + kCodeNames[code].length;
        });
        return;
      }
    }
    writeInteger(s, static_cast<std::int64_t>(code));
    s.SetForegroundColor(ConsoleColor::DarkGray);
    const std::string_view name =
        code <= 0xff ? DataTypes::NameOf(static_cast<std::uint8_t>(code)) : std::string_view();
    s.Write(" (");
    s.Write(name.empty() ? std::string_view("invalid") : name);
    s.Write(")");
  }
  template <typename S>
  static void writeCount(S& s, std::uint64_t count, std::string_view one, std::string_view many) {
    writeInteger(s, static_cast<std::int64_t>(count));
    s.Write(count == 1 ? one : many);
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
      const auto& hex = kHex4[frame_[static_cast<std::size_t>(at)]];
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

  void captureLine(std::string_view line) {
    out_.SetForegroundColor(ConsoleColor::DarkGray);
    out_.WriteData(line);
    out_.WriteLine();
    out_.ResetColor();
  }

  void endLine() {
    out_.WriteLine();
    out_.SetForegroundColor(ConsoleColor::White);
  }

  Sink& out_;
  Bytes frame_;
  std::int32_t width_ = 1;
  std::size_t rightShift_ = 0;
  std::uint64_t rightFill_ = 0;
  // The digits of the last line's offset, message number, message end,
  // element index and payload offset, which the next line's mostly follow
  // closely.
  RunningDecimal offsets_;
  RunningDecimal messages_;
  RunningDecimal messageEnds_;
  RunningDecimal elements_;
  RunningDecimal payloadOffsets_;
};

}  // namespace wirepeek

#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/line_number.h"
#include "base/string_extensions.h"
#include "msgpack/message_pack_code.h"
#include "render/capture_lines.h"
#include "render/capture_writes.h"
#include "render/dumped_token.h"
#include "render/message_origin.h"
#include "render/running_decimal.h"
#include "render/token_extents.h"
#include "render/usual_head_tokens.h"
#include "sink/json_sink.h"
#include "sink/text_window.h"
#include "text/digit_pairs.h"

namespace wirepeek {

// The annotated dump as JSON Lines on `Sink`: one object a token, with its
// offset, length, format, role, depth and value; one a run of payload bytes
// that nothing reads; and one an error, as --json writes an error that
// stands outside a message.
template <typename Sink>
class DumpJson {
 public:
  explicit DumpJson(Sink& sink) : out_(sink) {}

  void BeginFrame(Bytes frame) { frame_ = frame; }
  void BeginLine(LineNumber lineNumber) { line_ = lineNumber; }
  // Packet text that is not a packet: its message, with no offset.
  void StatusLine(std::string_view line) {
    openObject();
    out_.Bounded(kRoom, [&](auto& s) {
      beginObject(s);
      s.Write("\"kind\":\"error\",\"message\":");
    });
    out_.WriteString(line);
    out_.Write("}\n");
  }

  // With --pcap: each object of a packet carries the capture's members.
  void BeginCapturePacket(const CaptureContext& context) { context_ = CaptureLines::JsonFields(context); }
  // With --har: each object of a message opens with its origin's members.
  void BeginExportMessage(const MessageOrigin& origin) { origin_.emplace(origin); }
  void EndCapturePacket() { context_.clear(); }
  void Report(const CaptureContext& context, const CaptureReport& report) {
    CaptureWrites::JsonReport(out_, context, report);
  }
  void CaptureError(const CaptureContext* context, std::string_view message, std::uint64_t position) {
    out_.Write('{');
    if (context != nullptr) out_.Write(CaptureLines::JsonFields(*context));
    out_.Write("\"kind\":\"error\",\"message\":");
    out_.WriteString(message);
    out_.Bounded(kRoom, [&](auto& s) {
      s.Write(",\"offset\":");
      s.WriteInt64(static_cast<std::int64_t>(position));
      s.Write("}\n");
    });
  }

  // A head in its usual form: its four tokens' objects, each in one piece,
  // from the values the walk read. Objects that open with a capture's or an
  // export's members take the tokens' way.
  // Each piece here and in Token is inlined whole, down to its numbers: a
  // call that takes the cursor by reference keeps it in memory, and the
  // next write waits for it to be loaded back (W2: a fifth more time).
  void UsualHead(const UsualHeadTokens& head) {
    if (!context_.empty() || origin_) {
      head.ForEachToken(frame_, [&](const DumpedToken& token) { Token(token); });
      return;
    }
    const auto code = [&](std::int32_t offset) { return frame_[static_cast<std::size_t>(offset)]; };
    out_.Bounded(
        kRoom, [&](auto& s) __attribute__((always_inline)) {
          beginToken(s, head.offset, 1);
          writeExtent(s, head.extent);
          writeFormat(s, code(head.offset), 0);
          s.Write(",\"role\":\"message ");
          putNumber(s, messages_, head.message);
          s.Write("\",\"value\":4}\n");
        });
    out_.Bounded(
        kRoom, [&](auto& s) __attribute__((always_inline)) {
          beginToken(s, head.TopicOffset(), head.topicSize);
          writeFormat(s, code(head.TopicOffset()), 1);
          s.Write(",\"role\":\"topic id\",\"value\":");
          s.WriteInt64(head.head.topicId);
          s.Write("}\n");
        });
    out_.Bounded(
        kRoom, [&](auto& s) __attribute__((always_inline)) {
          beginToken(s, head.TimestampOffset(), head.timestampSize);
          writeFormat(s, code(head.TimestampOffset()), 1);
          s.Write(",\"role\":\"timestamp\",\"value\":");
          // Its 64 bits as the frame holds them, unsigned.
          writeUnsigned(s, static_cast<std::uint64_t>(head.head.timestamp));
          s.Write("}\n");
        });
    out_.Bounded(
        kRoom, [&](auto& s) __attribute__((always_inline)) {
          beginToken(s, head.CodeOffset(), 1);
          writeFormat(s, code(head.CodeOffset()), 1);
          s.Write(",\"role\":\"data type code\",\"value\":");
          putSmall(s, head.head.dataType);
          s.Write("}\n");
        });
  }
  void Token(const DumpedToken& token) {
    using Value = DumpedToken::Value;
    openObject();
    out_.Bounded(
        kRoom, [&](auto& s) __attribute__((always_inline)) {
          beginToken(s, token.offset, static_cast<std::int32_t>(token.bytes.size()));
          if (token.role.kind == TokenRole::Kind::Message || token.IsOpening()) writeExtent(s, token.extent);
          writeFormat(s, token.Code(), token.depth);
          if (token.payloadOffset >= 0) {
            s.Write(",\"payload_offset\":");
            putNumber(s, payloadOffsets_, token.payloadOffset);
          }
          if (token.value == Value::NotRead) s.Write(",\"read\":false");
          s.Write(",\"role\":");
        });
    // The rest of the object is one more piece; a key or a string that a
    // JSON string cannot hold as it stands, and a binary's base64, go
    // through the sink's strings.
    const bool keyed = token.role.kind == TokenRole::Kind::KeyedValue;
    if ((!keyed || plainShown(token.key)) && (token.value != Value::String || plainWhole(token.data))) {
      out_.Bounded(
          kRoom, [&](auto& s) __attribute__((always_inline)) {
            if (keyed) {
              writePlainKeyedRole(s, token.key);
            } else {
              writeRole(s, token);
            }
            s.Write(",\"value\":");
            if (token.value == Value::Binary) return;
            if (token.value == Value::String) {
              s.Write('"');
              s.WriteWindow(TextWindow::Shown(token.data));
              s.Write('"');
            } else {
              writeNumber(s, token);
            }
            s.Write("}\n");
          });
      if (token.value == Value::Binary) {
        writeBytes(token);
        out_.Write("}\n");
      }
      return;
    }
    if (keyed) {
      writeKeyedRole(token);
    } else {
      out_.Bounded(kRoom, [&](auto& s) { writeRole(s, token); });
    }
    out_.Write(",\"value\":");
    if (token.value == Value::String || token.value == Value::Binary) {
      writeBytes(token);
    } else {
      out_.Bounded(kRoom, [&](auto& s) { writeNumber(s, token); });
    }
    out_.Write("}\n");
  }

  void NotRead(std::int32_t offset, std::int32_t length, std::int32_t depth) {
    openObject();
    out_.Bounded(kRoom, [&](auto& s) {
      beginObject(s);
      s.Write("\"kind\":\"not read\",\"offset\":");
      s.WriteInt64(offset);
      s.Write(",\"length\":");
      s.WriteInt64(length);
      s.Write(",\"depth\":");
      s.WriteInt64(depth);
      s.Write("}\n");
    });
  }

  void Error(std::string_view message, std::int32_t offset, std::int32_t innerOffset) {
    openObject();
    out_.Bounded(kRoom, [&](auto& s) {
      beginObject(s);
      s.Write("\"kind\":\"error\",\"message\":");
    });
    out_.WriteString(message);
    out_.Bounded(kRoom, [&](auto& s) {
      s.Write(",\"offset\":");
      s.WriteInt64(offset);
      if (innerOffset >= 0) {
        s.Write(",\"payload_failure_offset\":");
        s.WriteInt64(innerOffset);
      }
      s.Write("}\n");
    });
  }

 private:
  static constexpr std::size_t kRoom = JsonSink::kMaxPiece;
  static constexpr std::size_t kKeyShown = TextWindow::kMaxLength;

  // An object of a capture's packet opens with the capture's members,
  // outside the bounded head, as addresses make them long; any other with
  // its line, with -l. The check is inline, as it runs for every object;
  // the members are not.
  [[gnu::always_inline]] void openObject() {
    if (context_.empty() && !origin_) [[likely]]
      return;
    openWithMembers();
  }
  [[gnu::noinline]] void openWithMembers() {
    out_.Write('{');
    if (origin_) {
      origin_->Write(out_);
    } else {
      out_.Write(context_);
    }
  }
  template <typename S>
  [[gnu::always_inline]] void beginObject(S& s) {
    if (!context_.empty() || origin_) [[unlikely]]
      return;
    s.Write('{');
    if (line_) {
      s.Write("\"line\":");
      s.WriteInt64(static_cast<std::int64_t>(*line_));
      s.Write(',');
    }
  }

  // A token's object up to its length; then its extent, if it has one, and
  // its format and depth.
  template <typename S>
  [[gnu::always_inline]] void beginToken(S& s, std::int32_t offset, std::int32_t length) {
    beginObject(s);
    s.Write("\"kind\":\"token\",\"offset\":");
    putNumber(s, offsets_, offset);
    s.Write(",\"length\":");
    putSmall(s, length);
  }
  template <typename S>
  [[gnu::always_inline]] static void writeExtent(S& s, std::int32_t extent) {
    s.Write(",\"extent\":");
    if (extent < 0) {
      s.Write("null");
    } else {
      putSmall(s, extent);
    }
  }
  template <typename S>
  [[gnu::always_inline]] static void writeFormat(S& s, std::uint8_t code, std::int32_t depth) {
    s.Write(",\"format\":\"");
    s.WritePrefix(kFormats[code], MessagePackCode::NameByCode[code].size());
    s.Write("\",\"depth\":");
    putSmall(s, depth);
  }

  // A role with no packet bytes in it.
  template <typename S>
  [[gnu::always_inline]] void writeRole(S& s, const DumpedToken& token) {
    using Kind = TokenRole::Kind;
    switch (token.role.kind) {
      case Kind::Message:
        s.Write("\"message ");
        putNumber(s, messages_, token.message);
        s.Write('"');
        return;
      case Kind::Element:
        s.Write("\"element [");
        putNumber(s, elements_, token.role.index);
        s.Write("]\"");
        return;
      default: {
        const auto kind = static_cast<std::size_t>(token.role.kind);
        s.WritePrefix(kRoles[kind], kRoleLengths[kind]);
        return;
      }
    }
  }
  // Whether the frame holds a whole window from these bytes on, and a JSON
  // string holds the part of them shown (all of them, for `plainWhole`) as
  // it stands, so that they are checked and copied in one go.
  bool plainShown(Bytes bytes) const {
    return TextWindow::Reaches(frame_, bytes) && TextWindow::Shown(bytes).IsJsonPlain();
  }
  bool plainWhole(Bytes bytes) const { return bytes.size() <= kKeyShown && plainShown(bytes); }

  // The role names the key, cut to its first characters: here a key that
  // plainShown took, in the piece.
  template <typename S>
  [[gnu::always_inline]] static void writePlainKeyedRole(S& s, Bytes key) {
    s.Write("\"value of \\\"");
    s.WriteWindow(TextWindow::Shown(key));
    if (key.size() > kKeyShown) s.Write("...");
    s.Write("\\\"\"");
  }
  // Any other key, through the sink's strings.
  void writeKeyedRole(const DumpedToken& token) {
    std::array<char, kKeyShown + 16> role;
    constexpr std::string_view kHead = "value of \"";
    std::size_t length = kHead.copy(role.data(), kHead.size());
    const std::string_view key = StringExtensions::AsCharacters(token.key);
    length += key.copy(role.data() + length, kKeyShown);
    if (key.size() > kKeyShown) length += std::string_view("...").copy(role.data() + length, 3);
    role[length++] = '"';
    out_.WriteString(std::string_view(role.data(), length));
  }

  // A value that is a number or a word.
  template <typename S>
  [[gnu::always_inline]] static void writeNumber(S& s, const DumpedToken& token) {
    using Value = DumpedToken::Value;
    switch (token.value) {
      case Value::Signed:
        s.WriteInt64(token.integer);
        return;
      case Value::Unsigned:
        writeUnsigned(s, token.unsignedInteger);
        return;
      case Value::Float32:
        s.WriteSingleToken(token.float32);
        return;
      case Value::Float64:
        s.WriteDoubleToken(token.float64);
        return;
      case Value::Nil:
      case Value::NotRead:
        s.Write("null");
        return;
      case Value::Boolean:
        s.Write(token.integer != 0 ? std::string_view("true") : std::string_view("false"));
        return;
      case Value::Array:
      case Value::Map:
        s.WriteInt64(token.count);
        return;
      case Value::String:
      case Value::Binary:
        return;
    }
  }
  template <typename S>
  static void writeUnsigned(S& s, std::uint64_t value) {
    if (value <= static_cast<std::uint64_t>(INT64_MAX)) {
      s.WriteInt64(static_cast<std::int64_t>(value));
      return;
    }
    std::array<char, 24> digits;
    const char* end = std::to_chars(digits.begin(), digits.end(), value).ptr;
    s.Write(std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())));
  }
  void writeBytes(const DumpedToken& token) {
    if (token.value == DumpedToken::Value::String) {
      out_.WriteString(StringExtensions::AsCharacters(token.data));
      return;
    }
    out_.Write("{\"bin\":\"");
    out_.WriteBase64(token.data);
    out_.Write("\"}");
  }

  // A number that steps along with the objects, as an offset or an index
  // does; its digits from `counter` while they fit one word. The indices of
  // small containers, below 100, step back often and come from the table.
  template <typename S>
  [[gnu::always_inline]] static void putNumber(S& s, RunningDecimal& counter, std::int32_t value) {
    if (value < 100) {
      putSmall(s, value);
      return;
    }
    if (value >= 100'000'000) {
      s.WriteInt64(value);
      return;
    }
    const std::uint64_t digits = counter.Digits(static_cast<std::uint32_t>(value));
    const unsigned zeros = IntegerText::LeadingZeros(digits);
    const std::uint64_t shifted = digits >> (8 * zeros);
    std::array<char, 8> text;
    std::memcpy(text.data(), &shifted, 8);
    s.WritePrefix(text, 8 - zeros);
  }

  // A number that is mostly below 100, as a length or a depth is.
  template <typename S>
  [[gnu::always_inline]] static void putSmall(S& s, std::int32_t value) {
    if (value < 0 || value >= 100) {
      s.WriteInt64(value);
      return;
    }
    s.WritePrefix(TextForms::kSmallNumbersLeft[static_cast<std::size_t>(value)], value < 10 ? 1 : 2);
  }

  // Each format name in a block of its own, copied whole.
  static constexpr std::array<std::array<char, 16>, 256> kFormats = [] {
    std::array<std::array<char, 16>, 256> table{};
    for (std::size_t code = 0; code < table.size(); ++code) {
      MessagePackCode::NameByCode[code].copy(table[code].data(), table[code].size());
    }
    return table;
  }();
  // The roles that are the same text for every token of their kind, quoted.
  static constexpr std::array<std::string_view, 9> kPlainRoles = {
      "",
      "\"topic id\"",
      "\"timestamp\"",
      "\"data type code\"",
      "\"value\"",
      "\"raw payload\"",
      "",
      "\"key\"",
      "",
  };
  static constexpr std::array<std::array<char, 16>, 9> kRoles = [] {
    std::array<std::array<char, 16>, 9> table{};
    for (std::size_t kind = 0; kind < table.size(); ++kind) kPlainRoles[kind].copy(table[kind].data(), 16);
    return table;
  }();
  static constexpr std::array<std::size_t, 9> kRoleLengths = [] {
    std::array<std::size_t, 9> lengths{};
    for (std::size_t kind = 0; kind < lengths.size(); ++kind) lengths[kind] = kPlainRoles[kind].size();
    return lengths;
  }();

  Sink& out_;
  Bytes frame_;
  std::optional<LineNumber> line_;
  std::string context_;                  // the capture's members, each with its comma
  std::optional<OriginMembers> origin_;  // an export message's members
  // The digits of the last object's offset, message number, element index
  // and payload offset, which the next one's mostly follow closely.
  RunningDecimal offsets_;
  RunningDecimal messages_;
  RunningDecimal elements_;
  RunningDecimal payloadOffsets_;
};

}  // namespace wirepeek

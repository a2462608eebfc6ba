#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/bytes.h"
#include "base/line_number.h"
#include "base/string_extensions.h"
#include "input/capture/capture_events.h"
#include "input/har_reader.h"
#include "input/packet_text.h"
#include "msgpack/message_pack_code.h"
#include "render/capture_lines.h"
#include "render/capture_writes.h"
#include "render/line_separator.h"
#include "render/message_origin.h"
#include "text/text_forms.h"
#include "walk/container_stack.h"
#include "walk/data_type.h"
#include "walk/message_head.h"
#include "walk/walk_error.h"

namespace wirepeek {

// The walk's events as JSON Lines on `Sink`: one object per message, and
// one per error outside a message, each on a line of its own. A message's
// value is written as it is walked; the errors reported inside it, and the
// bytes of every string that was not valid UTF-8, are held until the
// message ends, so that even a message cut short by a fatal error closes
// as valid JSON. The walk's ContainerStack says which containers a fatal
// error left open; here only their depth is counted.
//
// With `kFields` (--field), each object begins with the fields that name
// its line instead of the line number; without, nothing of them is built.
template <typename Sink, bool kFields = false>
class JsonRenderer {
 public:
  explicit JsonRenderer(Sink& sink) : out_(sink) {}

  // The input line that the next objects come from, shown first in each.
  void SetLine(std::optional<LineNumber> line) { line_ = line; }
  // With -l, before each packet.
  void BeginLine(LineNumber lineNumber) { SetLine(lineNumber); }
  // With --field, before each packet: its line's other fields, shown first
  // in each object instead of the line number.
  // REQUIRES: kFields
  void BeginFields(std::span<const std::string_view> fields) {
    assert(kFields);
    fields_.assign(fields.begin(), fields.end());
  }
  // A line without the field that holds the packet: an error object.
  void FieldMissing(std::size_t field) {
    ++errorLines_;
    openObject();
    out_.Bounded(kHeadRoom, [&](auto& s) {
      beginObject(s);
      s.Write("\"kind\":\"error\",\"message\":");
    });
    writeString(MissingFieldMessage(field));
    endObject();
  }
  // Before each packet of an export: where it came from, first in every
  // object printed for it.
  void BeginExportMessage(const MessageOrigin& origin) { origin_.emplace(origin); }
  // Packet text that is not a packet: an error object with no offset.
  void StatusLine(DecodeFailure failure) {
    ++errorLines_;
    openObject();
    out_.Bounded(kHeadRoom, [&](auto& s) {
      beginObject(s);
      s.Write("\"kind\":\"error\",\"message\":");
    });
    std::string message;
    AppendMessage(failure, message);
    errorOpen_ = true;
    writeString(message);
    endObject();
    errorOpen_ = false;
  }
  // A message of an export that the browser could not have written: an
  // error object with no offset.
  void ExportProblem(HarProblem problem) {
    ++errorLines_;
    openObject();
    out_.Bounded(kHeadRoom, [&](auto& s) {
      beginObject(s);
      s.Write("\"kind\":\"error\",\"message\":");
    });
    std::string message;
    AppendMessage(problem, message);
    writeString(message);
    endObject();
  }
  // With --pcap: the objects of each packet carry the capture's members.
  void BeginCapturePacket(const CaptureContext& context) { context_ = CaptureLines::JsonFields(context); }
  void EndCapturePacket() { context_.clear(); }
  // A connection or message of the capture that is not decoded.
  void Report(const CaptureContext& context, const CaptureReport& report) {
    CaptureWrites::JsonReport(out_, context, report);
  }
  // A capture's error object, in a stream (with its `context`) or the file.
  void CaptureError(const CaptureContext* context, std::string_view message, std::uint64_t position) {
    ++errorLines_;
    out_.Write('{');
    if (context != nullptr) out_.Write(CaptureLines::JsonFields(*context));
    out_.Write("\"kind\":\"error\",\"message\":");
    writeString(message);
    out_.Write(",\"offset\":");
    out_.Write(std::to_string(position));
    out_.Write("}\n");
  }
  // Error objects and message errors written so far, for -e.
  std::uint64_t ErrorLines() const { return errorLines_; }

  void BeginMessage(const MessageHead& head) {
    // The head of the object is of bounded length: one cursor writes it.
    openObject();
    out_.Bounded(kHeadRoom, [&](auto& s) {
      beginObject(s);
      if (head.Rtt()) {
        const PaddedText& kind = kRttKindTexts[head.RttResponse() ? 0 : 1];
        s.WritePrefix(kind.text, kind.length);
      } else {
        s.Write("\"kind\":\"update\",\"topic\":");
        s.WriteInt64(head.topicId);
      }
      s.Write(",\"timestamp\":\"");
      const std::int64_t ticks = head.timestamp;
      s.WriteDuration(ticks);
      s.Write("\",\"ticks\":");
      s.WriteInt64(ticks);
      const CodeText& code = kCodeTexts[head.dataType];
      s.WritePrefix(code.text, code.length);
    });
    inMessage_ = true;
  }
  // A typed scalar has closed its message already.
  void EndMessage(const MessageHead& /*head*/) {
    if (inMessage_) endMessage({});
  }
  // A fatal error may have cut the last message short, inside the
  // containers still `open`.
  void EndFrame(const ContainerStack& open) {
    if (inMessage_) endMessage(open.Open());
  }

  // Inside a message the error waits for its end; outside one it is an
  // object of its own.
  void Error(const WalkError& error) {
    ++errorLines_;
    std::string message;
    AppendMessage(error, message);
    const std::int64_t offset = error.offset;
    if (inMessage_) {
      errors_.push_back({std::move(message), offset});
      return;
    }
    openObject();
    out_.Bounded(kHeadRoom, [&](auto& s) {
      beginObject(s);
      s.Write("\"kind\":\"error\",\"message\":");
    });
    errorOpen_ = true;
    writeString(message);
    out_.Bounded(kFormRoom, [&](auto& s) {
      s.Write(",\"offset\":");
      s.WriteInt64(offset);
    });
    endObject();
    errorOpen_ = false;
  }

  // Memory ran out while an object was open: it is closed as valid JSON,
  // with what it still holds back and an "error" member that says so, from
  // what is already allocated, so that every line of the output stays whole.
  void CloseAfterOutOfMemory(const ContainerStack& open) {
    if (!inMessage_ && !errorOpen_) return;
    fillSlot();
    if (inMessage_) {
      const std::span<const ContainerStack::Container> containers = open.Open();
      for (std::size_t i = containers.size(); i-- > 0;) out_.Write(containers[i].isMap ? '}' : ']');
      depth_ = 0;
    }
    // The walk's messages are ASCII: writing them holds nothing back.
    if (!errors_.empty() || !replacedEnds_.empty()) writeHeldBack();
    out_.Bounded(kFormRoom, [](auto& s) { s.Write(",\"error\":\"out of memory\"}\n"); });
    inMessage_ = false;
    errorOpen_ = false;
  }
  // Outside a message, where no container is open.
  void CloseAfterOutOfMemory() { CloseAfterOutOfMemory(ContainerStack()); }

  // An update's typed value, the message's only one.
  void TypedBoolean(bool value) {
    writeLastValue([&](auto& s) { s.Write(value ? std::string_view("true") : std::string_view("false")); });
  }
  void TypedFloat64(double value) {
    writeLastValue([&](auto& s) { s.WriteDouble(value); });
  }
  void TypedInt64(std::int64_t value) {
    writeLastValue([&](auto& s) { s.WriteInt64(value); });
  }
  void TypedFloat32(float value) {
    writeLastValue([&](auto& s) { s.WriteSingle(value); });
  }
  void TypedString(Bytes value) {
    out_.Write(kValueName);
    writeString(StringExtensions::AsCharacters(value));
  }
  // An RTT message's time: the value as it came, and its date.
  template <typename Value>
  void RttDate(Value value, TextForms::UtcInstant instant) {
    writeLastValue([&](auto& s) {
      if constexpr (std::is_same_v<Value, double>) {
        s.WriteDouble(value);
      } else if constexpr (std::is_same_v<Value, float>) {
        s.WriteSingle(value);
      } else {
        s.WriteInt64(value);
      }
      s.Write(",\"date\":\"");
      s.WriteIsoUtcDateTime(instant);
      s.Write('"');
    });
  }

  // The generic value printer's tokens.
  void Integer(std::int64_t value) {
    out_.Bounded(kFormRoom, [&](auto& s) {
      beginValue(s);
      s.WriteInt64(value);
    });
  }
  void Nil() {
    out_.Bounded(kFormRoom, [&](auto& s) {
      beginValue(s);
      s.Write("null");
    });
  }
  void Boolean(bool value) {
    out_.Bounded(kFormRoom, [&](auto& s) {
      beginValue(s);
      s.Write(value ? std::string_view("true") : std::string_view("false"));
    });
  }
  // A float token at its own width, and always in a float's form, so that
  // a reader can tell it from an integer and take it back exactly.
  void Float(float value) {
    out_.Bounded(kFormRoom, [&](auto& s) {
      beginValue(s);
      s.WriteSingleToken(value);
    });
  }
  void Float64(double value) {
    out_.Bounded(kFormRoom, [&](auto& s) {
      beginValue(s);
      s.WriteDoubleToken(value);
    });
  }
  void String(Bytes value) {
    beginValue();
    writeString(StringExtensions::AsCharacters(value));
  }
  void Binary(Bytes value) {
    beginValue();
    out_.Write("{\"bin\":\"");
    out_.WriteBase64(value);
    out_.Write("\"}");
  }
  // A token the walk does not read, named by its format code.
  void Unknown(std::uint8_t code) {
    out_.Bounded(kFormRoom, [&](auto& s) {
      beginValue(s);
      s.Write("{\"unknown\":");
      s.WriteInt64(code);
      s.Write(",\"format\":\"");
      s.Write(MessagePackCode::NameByCode[code]);
      s.Write("\"}");
    });
  }
  void OpenContainer(bool isMap, std::int32_t count) {
    out_.Bounded(kFormRoom, [&](auto& s) {
      beginValue(s);
      s.Write(isMap ? '{' : '[');
      if (count == 0) s.Write(isMap ? '}' : ']');
    });
    if (count > 0) ++depth_;
  }
  // The comma waits for the next element: a map cut at its key has none.
  void ElementSeparator() {
    fillSlot();
    commaPending_ = true;
  }
  void ArrayElement(std::int32_t /*depth*/, bool following) {
    if (following) ElementSeparator();
    writePendingComma();
    slotOpen_ = true;
  }
  void MapKey(std::int32_t /*depth*/, Bytes key, bool following) {
    if (following) ElementSeparator();
    writePendingComma();
    // The key and its colon are whole before anything is held back for it.
    const std::string_view text = StringExtensions::AsCharacters(key);
    const bool replaced = out_.WriteString(text);
    out_.Write(':');
    slotOpen_ = true;
    if (replaced) [[unlikely]]
      holdReplaced(text);
  }
  void CloseContainer(bool isMap, std::int32_t /*depth*/) { closeContainer(isMap); }
  // A map cut short at a key it cannot read ends there.
  void CutContainer(bool isMap) {
    commaPending_ = false;
    closeContainer(isMap);
  }

 private:
  // Room for an object's head with its line number, and for a number or a
  // date with the few characters around it.
  static constexpr std::size_t kHeadRoom = 256;
  static constexpr std::size_t kFormRoom = 96;
  static constexpr std::string_view kValueName = ",\"value\":";

  struct PendingError {
    std::string message;
    std::int64_t offset;
  };

  // A text of up to `kSize` bytes in a block of that size, so that it is
  // copied in fixed-size moves.
  template <std::size_t kSize>
  struct Padded {
    std::array<char, kSize> text;
    std::size_t length;
  };
  using PaddedText = Padded<32>;
  static constexpr PaddedText Pad(std::string_view text) {
    PaddedText padded{};
    for (const char c : text) padded.text[padded.length++] = c;
    return padded;
  }
  // An RTT object's kind, by response and request, and its topic, which is
  // always -1.
  static constexpr std::array<PaddedText, 2> kRttKindTexts = {
      Pad("\"kind\":\"rtt response\",\"topic\":-1"),
      Pad("\"kind\":\"rtt request\",\"topic\":-1"),
  };

  // ,"code":N and ,"type":"name" of each data type code, made once.
  using CodeText = Padded<40>;
  static constexpr std::array<CodeText, 256> kCodeTexts = [] {
    std::array<CodeText, 256> texts{};
    for (std::size_t code = 0; code < texts.size(); ++code) {
      CodeText& entry = texts[code];
      const auto append = [&entry](std::string_view piece) {
        for (const char c : piece) entry.text[entry.length++] = c;
      };
      append(",\"code\":");
      if (code >= 100) append(std::string_view(&"12"[code / 100 - 1], 1));
      if (code >= 10) append(std::string_view(&"0123456789"[code / 10 % 10], 1));
      append(std::string_view(&"0123456789"[code % 10], 1));
      const std::string_view type = DataTypes::NameOf(static_cast<std::uint8_t>(code));
      if (type.empty()) continue;
      append(",\"type\":\"");
      append(type);
      append("\"");
    }
    return texts;
  }();

  // A typed scalar or an RTT time and the end of its message, in one
  // piece: no error can have come before the value, nor can one come after.
  template <typename WriteValue>
  void writeLastValue(WriteValue writeValue) {
    assert(errors_.empty() && replacedEnds_.empty());
    out_.Bounded(kFormRoom, [&](auto& s) {
      s.Write(kValueName);
      writeValue(s);
      s.Write("}\n");
    });
    inMessage_ = false;
  }
  // The members that open an object, of any length, outside the bounded
  // head: the fields of --field, or where a capture's packet or an
  // export's message came from, as addresses and URLs make that long.
  void openObject() {
    if constexpr (kFields) {
      out_.Write("{\"fields\":[");
      for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (i > 0) out_.Write(',');
        out_.WriteString(fields_[i]);
      }
      out_.Write("],");
      return;
    }
    if (context_.empty() && !origin_) [[likely]]
      return;
    out_.Write('{');
    if (origin_) {
      origin_->Write(out_);
    } else {
      out_.Write(context_);
    }
  }
  template <typename S>
  void beginObject(S& s) {
    if constexpr (kFields) return;
    if (!context_.empty() || origin_) [[unlikely]]
      return;
    s.Write('{');
    if (line_) {
      s.Write("\"line\":");
      s.WriteInt64(static_cast<std::int64_t>(*line_));
      s.Write(',');
    }
  }
  // The lists held back, the closing brace and the line end.
  void endObject() {
    if (!errors_.empty() || !replacedEnds_.empty()) [[unlikely]]
      writeHeldBack();
    out_.Bounded(kFormRoom, [](auto& s) { s.Write("}\n"); });
  }
  [[gnu::noinline]] void writeHeldBack() {
    if (!errors_.empty()) {
      out_.Write(",\"errors\":[");
      for (std::size_t i = 0; i < errors_.size(); ++i) {
        out_.Write(i == 0 ? "{\"message\":" : ",{\"message\":");
        writeString(errors_[i].message);
        out_.Bounded(kFormRoom, [&](auto& s) {
          s.Write(",\"offset\":");
          s.WriteInt64(errors_[i].offset);
          s.Write('}');
        });
      }
      out_.Write(']');
      errors_.clear();
    }
    if (!replacedEnds_.empty()) {
      out_.Write(",\"invalid_utf8\":[");
      std::size_t begin = 0;
      for (std::size_t i = 0; i < replacedEnds_.size(); ++i) {
        out_.Write(i == 0 ? "\"" : ",\"");
        const std::string_view bytes = std::string_view(replaced_).substr(begin, replacedEnds_[i] - begin);
        out_.WriteBase64(Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        out_.Write('"');
        begin = replacedEnds_[i];
      }
      out_.Write(']');
      replaced_.clear();
      replacedEnds_.clear();
    }
  }
  // Closes whatever a fatal error left open, innermost first, then the
  // message.
  void endMessage(std::span<const ContainerStack::Container> containers) {
    fillSlot();
    assert(containers.size() == static_cast<std::size_t>(depth_));
    for (std::size_t i = containers.size(); i-- > 0;) out_.Write(containers[i].isMap ? '}' : ']');
    depth_ = 0;
    commaPending_ = false;
    valueBegun_ = false;
    inMessage_ = false;
    endObject();
  }

  // Before a value: the message's "value" name, unless inside a container.
  void beginValue() { beginValue(out_); }
  template <typename S>
  [[gnu::always_inline]] void beginValue(S& s) {
    slotOpen_ = false;
    if (depth_ == 0 && !valueBegun_) {
      s.Write(kValueName);
      valueBegun_ = true;
    }
  }
  // An element that was begun but never got its value, after an error.
  void fillSlot() {
    if (!slotOpen_) return;
    out_.Write("null");
    slotOpen_ = false;
  }
  void writePendingComma() {
    if (commaPending_) out_.Write(',');
    commaPending_ = false;
  }
  void closeContainer(bool isMap) {
    fillSlot();
    out_.Write(isMap ? '}' : ']');
    --depth_;
  }
  // Any bytes as a string; those that needed a replacement are kept for
  // the message's "invalid_utf8" list.
  [[gnu::always_inline]] void writeString(std::string_view bytes) {
    if (out_.WriteString(bytes)) [[unlikely]]
      holdReplaced(bytes);
  }
  [[gnu::noinline]] void holdReplaced(std::string_view bytes) {
    replaced_ += bytes;
    replacedEnds_.push_back(replaced_.size());
  }

  Sink& out_;
  std::uint64_t errorLines_ = 0;
  std::optional<LineNumber> line_;
  std::vector<std::string_view> fields_;  // into the line, valid while its packet prints
  std::optional<OriginMembers> origin_;
  // The capture's members of the packet being printed, or empty.
  std::string context_;
  bool inMessage_ = false;
  // An error object outside a message is being written.
  bool errorOpen_ = false;
  bool valueBegun_ = false;
  // An element has begun (a comma, an array slot or a key) but no value yet.
  bool slotOpen_ = false;
  bool commaPending_ = false;
  std::int32_t depth_ = 0;  // of the open containers
  std::vector<PendingError> errors_;
  std::string replaced_;
  std::vector<std::size_t> replacedEnds_;
};

}  // namespace wirepeek

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/bytes.h"
#include "base/string_extensions.h"
#include "input/capture/capture_events.h"
#include "input/har_reader.h"
#include "input/packet_text.h"
#include "msgpack/message_pack_code.h"
#include "render/csv_text.h"
#include "render/line_separator.h"
#include "render/message_origin.h"
#include "sink/json_sink.h"
#include "sink/output_buffer.h"
#include "text/text_forms.h"
#include "walk/container_stack.h"
#include "walk/data_type.h"
#include "walk/message_head.h"
#include "walk/walk_error.h"

namespace wirepeek {

// --csv: one RFC 4180 record per scalar value, under a header row: line,
// topic, ticks, timestamp (its text form), type, index (of an element of
// an array type's array) and value. Numbers, booleans, NaN and the
// infinities are written as JSON writes them, strings as UTF-8 with each
// ill-formed sequence replaced, and raw payloads and containers inside an
// array as their JSON text. Errors are records of type "error" whose value
// is the message, after the records of what was read before them.
// `Sink` takes the bytes as they are (a JsonSink).
template <typename Sink>
class CsvRenderer {
 public:
  explicit CsvRenderer(Sink& sink)
      : out_(sink),
        storage_(std::make_unique<OutputBuffer::Storage>()),
        device_(cell_),
        buffer_(device_, *storage_),
        json_(buffer_) {}
  // The header row, also for an input without a record, once it was read.
  void Finish() { writeHeader(); }

  void BeginLine(std::uint64_t lineNumber) { line_ = std::to_string(lineNumber); }
  // With --field, the line's other fields, one space apart, name it.
  void BeginFields(std::span<const std::string_view> fields) {
    line_.clear();
    for (const std::string_view field : fields) {
      if (!line_.empty()) line_ += ' ';
      CsvText::AppendUtf8(field, line_);
    }
  }
  // With --pcap: the capture's frame is the line column; reports are no
  // value, and an error of the capture is a record of its own.
  void BeginCapturePacket(const CaptureContext& context) { line_ = std::to_string(context.frame); }
  void EndCapturePacket() { line_.clear(); }
  void Report(const CaptureContext& /*context*/, const CaptureReport& /*report*/) {}
  void CaptureError(const CaptureContext* context, std::string_view message, std::uint64_t /*position*/) {
    ++errorLines_;
    line_ = context != nullptr ? std::to_string(context->frame) : std::string();
    writeRecord(false, "error", "", message);
    line_.clear();
  }
  // With --har: the message's place in its connection names its records.
  void BeginExportMessage(const MessageOrigin& origin) { line_ = std::to_string(origin.index); }
  void ExportProblem(HarProblem problem) {
    ++errorLines_;
    std::string message;
    AppendMessage(problem, message);
    writeRecord(false, "error", "", message);
  }
  void FieldMissing(std::size_t field) {
    ++errorLines_;
    writeRecord(false, "error", "", MissingFieldMessage(field));
  }
  void StatusLine(DecodeFailure failure) {
    ++errorLines_;
    std::string message;
    AppendMessage(failure, message);
    writeRecord(false, "error", "", message);
  }
  std::uint64_t ErrorLines() const { return errorLines_; }

  void BeginMessage(const MessageHead& head) {
    head_ = head;
    inMessage_ = true;
    splitting_ = false;
    index_ = 0;
  }
  void EndMessage(const MessageHead& /*head*/) { endMessage(); }
  // Records are written whole: nothing is left open to close.
  void CloseAfterOutOfMemory(const ContainerStack& /*open*/) {}
  void EndFrame(const ContainerStack& /*open*/) {
    if (inMessage_) endMessage();
  }
  void Error(const WalkError& error) {
    ++errorLines_;
    std::string message;
    AppendMessage(error, message);
    if (!inMessage_) {
      writeRecord(false, "error", "", message);
      return;
    }
    // An error inside a value waits for the value's record.
    if (!closers_.empty() || slotOpen_) {
      pendingErrors_.push_back(std::move(message));
      return;
    }
    writeRecord(true, "error", "", message);
  }

  void TypedBoolean(bool value) {
    writeScalar([&](auto& s) { s.Write(value ? "true" : "false"); });
  }
  void TypedFloat64(double value) {
    writeScalar([&](auto& s) { s.WriteDouble(value); });
  }
  void TypedInt64(std::int64_t value) {
    writeScalar([&](auto& s) { s.WriteInt64(value); });
  }
  void TypedFloat32(float value) {
    writeScalar([&](auto& s) { s.WriteSingle(value); });
  }
  void TypedString(Bytes value) { String(value); }
  // An RTT message's time, as the value came.
  template <typename Value>
  void RttDate(Value value, TextForms::UtcInstant /*instant*/) {
    if constexpr (std::is_same_v<Value, double>) {
      TypedFloat64(value);
    } else if constexpr (std::is_same_v<Value, float>) {
      TypedFloat32(value);
    } else {
      TypedInt64(value);
    }
  }

  void Integer(std::int64_t value) {
    writeScalar([&](auto& s) { s.WriteInt64(value); });
  }
  void Nil() {
    writeScalar([](auto& s) { s.Write("null"); });
  }
  void Boolean(bool value) { TypedBoolean(value); }
  // A float token of a generic value keeps a float's form, as in JSON.
  void Float(float value) {
    writeScalar([&](auto& s) { s.WriteSingleToken(value); });
  }
  void Float64(double value) {
    writeScalar([&](auto& s) { s.WriteDoubleToken(value); });
  }
  void String(Bytes value) {
    const std::string_view text = StringExtensions::AsCharacters(value);
    if (!closers_.empty()) {
      beginJsonValue();
      json_.WriteString(text);
      return;
    }
    slotOpen_ = false;
    CsvText::AppendUtf8(text, cell_);
    endValue();
  }
  void Binary(Bytes value) {
    beginJsonValue();
    json_.Write("{\"bin\":\"");
    json_.WriteBase64(value);
    json_.Write("\"}");
    if (closers_.empty()) endValue();
  }
  void Unknown(std::uint8_t code) {
    writeScalar([&](auto& s) {
      s.Write("{\"unknown\":");
      s.WriteInt64(code);
      s.Write(",\"format\":\"");
      s.Write(MessagePackCode::NameByCode[code]);
      s.Write("\"}");
    });
  }
  void OpenContainer(bool isMap, std::int32_t count) {
    // The array of an array type is split into its elements.
    if (closers_.empty() && !splitting_ && !isMap && DataTypes::IsArray(head_.dataType)) {
      if (count == 0) {
        slotOpen_ = false;
        cell_ = "[]";
        endValue();
        return;
      }
      splitting_ = true;
      return;
    }
    beginJsonValue();
    json_.Write(isMap ? '{' : '[');
    if (count == 0) {
      json_.Write(isMap ? '}' : ']');
      if (closers_.empty()) endValue();
      return;
    }
    closers_.push_back(isMap ? '}' : ']');
  }
  void ElementSeparator() {
    fillSlot();
    commaPending_ = true;
  }
  void ArrayElement(std::int32_t /*depth*/, bool following) {
    if (closers_.empty()) {
      // An element of the split array: a record of its own.
      if (following) ++index_;
      slotOpen_ = true;
      return;
    }
    if (following) ElementSeparator();
    writePendingComma();
    slotOpen_ = true;
  }
  void MapKey(std::int32_t /*depth*/, Bytes key, bool following) {
    if (following) ElementSeparator();
    writePendingComma();
    json_.WriteString(StringExtensions::AsCharacters(key));
    json_.Write(':');
    slotOpen_ = true;
  }
  void CloseContainer(bool /*isMap*/, std::int32_t /*depth*/) {
    if (closers_.empty()) {
      splitting_ = false;
      return;
    }
    closeContainer();
  }
  void CutContainer(bool /*isMap*/) {
    commaPending_ = false;
    closeContainer();
  }

 private:
  // Appends what it is given to a string: the cell being made.
  class CellDevice final : public OutputDevice {
   public:
    explicit CellDevice(std::string& cell) : cell_(cell) {}
    void Write(const char* bytes, std::size_t size) override { cell_.append(bytes, size); }

   private:
    std::string& cell_;
  };

  static constexpr std::size_t kFormRoom = 96;

  // A scalar: a record of its own, or JSON inside a container's text.
  template <typename WriteValue>
  void writeScalar(WriteValue writeValue) {
    beginJsonValue();
    json_.Bounded(kFormRoom, writeValue);
    if (closers_.empty()) endValue();
  }
  void beginJsonValue() { slotOpen_ = false; }
  void fillSlot() {
    if (!slotOpen_) return;
    json_.Write("null");
    slotOpen_ = false;
  }
  void writePendingComma() {
    if (commaPending_) json_.Write(',');
    commaPending_ = false;
  }
  void closeContainer() {
    fillSlot();
    json_.Write(closers_.back());
    closers_.pop_back();
    if (closers_.empty()) endValue();
  }

  // The value's record, then the errors that came inside it.
  void endValue() {
    buffer_.Flush();
    writeRecord(true, typeName(), splitting_ ? std::to_string(index_) : std::string(), cell_);
    cell_.clear();
    for (const std::string& message : pendingErrors_) writeRecord(true, "error", "", message);
    pendingErrors_.clear();
  }
  // Closes what a fatal error left open, as JSON does: an element begun
  // but not read is null.
  void endMessage() {
    if (!closers_.empty()) {
      fillSlot();
      while (closers_.size() > 1) {
        json_.Write(closers_.back());
        closers_.pop_back();
      }
      closeContainer();
    } else if (slotOpen_) {
      slotOpen_ = false;
      cell_ = "null";
      endValue();
    }
    for (const std::string& message : pendingErrors_) writeRecord(true, "error", "", message);
    pendingErrors_.clear();
    commaPending_ = false;
    splitting_ = false;
    inMessage_ = false;
  }
  std::string_view typeName() const {
    const std::string_view name = DataTypes::NameOf(head_.dataType);
    return name;
  }

  // Not before the first record: a run that fails to read its input prints nothing.
  void writeHeader() {
    if (headerWritten_) return;
    out_.Write("line,topic,ticks,timestamp,type,index,value\r\n");
    headerWritten_ = true;
  }
  void writeRecord(bool ofMessage, std::string_view type, std::string_view index, std::string_view value) {
    writeHeader();
    std::string record;
    CsvText::AppendField(line_, record);
    record += ',';
    if (ofMessage) {
      char text[TextForms::kMaxLength];
      record.append(text, TextForms::FormatInt64(text, head_.topicId));
      record += ',';
      const auto ticks = head_.timestamp;
      record.append(text, TextForms::FormatInt64(text, ticks));
      record += ',';
      record.append(text, TextForms::FormatDuration(text, ticks));
    } else {
      record += ",,";
    }
    record += ',';
    record += type;
    record += ',';
    record += index;
    record += ',';
    CsvText::AppendField(value, record);
    record += "\r\n";
    out_.Write(record);
  }

  Sink& out_;
  std::string line_;  // the line number with -l, else empty
  std::uint64_t errorLines_ = 0;
  bool headerWritten_ = false;
  MessageHead head_{};
  bool inMessage_ = false;
  // In an array type's array, whose elements are records of their own.
  bool splitting_ = false;
  std::int64_t index_ = 0;
  // The JSON text of a container inside the value, as JsonRenderer makes it.
  std::vector<char> closers_;
  bool slotOpen_ = false;
  bool commaPending_ = false;
  std::vector<std::string> pendingErrors_;
  // The cell being made, through a JSON sink of its own.
  std::string cell_;
  std::unique_ptr<OutputBuffer::Storage> storage_;
  CellDevice device_;
  OutputBuffer buffer_;
  JsonSink json_;
};

}  // namespace wirepeek

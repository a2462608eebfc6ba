#pragma once

#include <cstdint>
#include <string>

#include "base/bytes.h"
#include "base/line_number.h"
#include "input/capture/capture_events.h"
#include "input/har_reader.h"
#include "input/packet_text.h"
#include "render/dumped_token.h"
#include "render/message_origin.h"
#include "render/token_extents.h"
#include "walk/ignored_walk_events.h"
#include "walk/message_head.h"
#include "walk/token_role.h"
#include "walk/walk_error.h"

namespace wirepeek {

// The annotated dump: every token the walk reads, in the order it reads
// it, with its place in the frame and its role in the message, and at an
// error the bytes around the offset that the error line names. `Writer`
// gives it its form, text or JSON; this class knows what each line says.
template <typename Writer>
class TokenDump : public IgnoredWalkEvents {
 public:
  explicit TokenDump(Writer& writer) : writer_(writer) {}

  // Each frame before its walk: measured once ahead, for the extents.
  void BeginFrame(Bytes frame) {
    frame_ = frame;
    message_ = 0;
    inPayload_ = false;
    failure_ = -1;
    extents_.Measure(frame);
    writer_.BeginFrame(frame);
  }

  std::uint64_t ErrorLines() const { return errorLines_; }
  void StatusLine(DecodeFailure failure) {
    ++errorLines_;
    errorText_.clear();
    AppendMessage(failure, errorText_);
    writer_.StatusLine(errorText_);
  }
  void BeginLine(LineNumber lineNumber) { writer_.BeginLine(lineNumber); }

  // With --pcap: what places each packet in the capture, and what of the
  // capture is not decoded, as the other renderers show them.
  void BeginCapturePacket(const CaptureContext& context) { writer_.BeginCapturePacket(context); }
  void EndCapturePacket() { writer_.EndCapturePacket(); }
  void Report(const CaptureContext& context, const CaptureReport& report) { writer_.Report(context, report); }
  void CaptureError(const CaptureContext* context, std::string_view message, std::uint64_t position) {
    ++errorLines_;
    writer_.CaptureError(context, message, position);
  }
  // With --har: where each message came from, and a message that is none.
  void BeginExportMessage(const MessageOrigin& origin) { writer_.BeginExportMessage(origin); }
  void ExportProblem(HarProblem problem) {
    ++errorLines_;
    errorText_.clear();
    AppendMessage(problem, errorText_);
    writer_.StatusLine(errorText_);
  }

  void Error(const WalkError& error) {
    ++errorLines_;
    errorText_.clear();
    AppendMessage(error, errorText_);
    writer_.Error(errorText_, static_cast<std::int32_t>(error.offset), failure_);
    failure_ = -1;
  }

  void Token(std::int32_t offset, std::int32_t length, TokenRole role) {
    DumpedToken token = describe(offset, role);
    token.bytes = frame_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    DumpedTokens::Decode(token);
    token.extent = length;
    if (role.kind == TokenRole::Kind::Message || token.IsOpening()) {
      const std::int32_t end = extents_.NextEnd();
      token.extent = end < 0 ? end : end - offset;
    }
    if (role.kind == TokenRole::Kind::Key) key_ = token.data;
    if (role.kind == TokenRole::Kind::RawPayload) {
      inPayload_ = true;
      payloadStart_ = offset + length - static_cast<std::int32_t>(token.data.size());
    }
    writer_.Token(token);
  }
  // An extension or a (never used) code, which the walk leaves in place.
  void UnreadToken(std::int32_t offset, TokenRole role) {
    DumpedToken token = describe(offset, role);
    token.bytes = DumpedTokens::UnreadBytes(frame_, static_cast<std::size_t>(offset));
    token.value = DumpedToken::Value::NotRead;
    token.extent = static_cast<std::int32_t>(token.bytes.size());
    writer_.Token(token);
  }
  void PayloadNotRead(std::int32_t offset, std::int32_t length) { writer_.NotRead(offset, length, 2); }
  void PayloadFailure(std::int32_t offset) { failure_ = offset; }

 private:
  // Where the token stands: the message it is in, its depth, its place in
  // the payload.
  DumpedToken describe(std::int32_t offset, TokenRole role) {
    using Kind = TokenRole::Kind;
    // Only what every line reads is set here; the value's members are set
    // by its kind.
    DumpedToken token;
    token.offset = offset;
    token.role = role;
    if (role.kind == Kind::Message) {
      ++message_;
      inPayload_ = false;
    }
    token.message = message_;
    token.payloadOffset = -1;
    switch (role.kind) {
      case Kind::Message:
        token.depth = 0;
        break;
      case Kind::TopicId:
      case Kind::Timestamp:
      case Kind::DataTypeCode:
      case Kind::RawPayload:
        token.depth = 1;
        break;
      default:
        // A value's depth counts from the message's value, or from the
        // payload's first value, one deeper.
        token.depth = (inPayload_ ? 2 : 1) + role.depth;
        if (inPayload_) token.payloadOffset = offset - payloadStart_;
        break;
    }
    token.key = role.kind == Kind::KeyedValue ? key_ : Bytes();
    return token;
  }

  Writer& writer_;
  Bytes frame_;
  TokenExtents extents_;
  std::int32_t message_ = 0;
  bool inPayload_ = false;
  std::int32_t payloadStart_ = 0;
  // Where in a raw payload the failure now being reported arose; -1 when
  // it was not in one.
  std::int32_t failure_ = -1;
  Bytes key_;
  std::string errorText_;  // of the error being reported, its room kept
  std::uint64_t errorLines_ = 0;
};

}  // namespace wirepeek

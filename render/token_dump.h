#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/bytes.h"
#include "base/line_number.h"
#include "input/capture/capture_events.h"
#include "input/har_reader.h"
#include "input/packet_text.h"
#include "render/dumped_token.h"
#include "render/flat_array.h"
#include "render/held_tokens.h"
#include "render/message_origin.h"
#include "render/token_extents.h"
#include "render/usual_head_tokens.h"
#include "walk/container_stack.h"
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

  // Each frame before its walk. Its extents come from holding each message
  // until it ends; for a message too long to hold whose value is a flat
  // array, from the array's structure; else, and once a message is not
  // clean, from a walk ahead for the rest of the frame.
  void BeginFrame(Bytes frame) {
    frame_ = frame;
    message_ = 0;
    inPayload_ = false;
    failure_ = -1;
    measured_ = false;
    openings_ = 0;
    lastEnd_ = 0;
    messageEnd_ = 0;
    headHeld_ = false;
    flat_ = false;
    held_.Clear();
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
    measure();
    ++errorLines_;
    errorText_.clear();
    AppendMessage(error, errorText_);
    writer_.Error(errorText_, static_cast<std::int32_t>(error.offset), failure_);
    failure_ = -1;
  }

  // Inline in the walk: passed to a call, the role is put together in
  // memory a byte and a word at a time and read back whole, which waits
  // until both stores land.
  [[gnu::always_inline]] void Token(std::int32_t offset, std::int32_t length, TokenRole role,
                                    MessagePackType type) {
    if (held_.Full() && !releaseFlatArray()) measure();
    DumpedToken& token = held_.Next();
    describe(token, offset, role);
    token.bytes = frame_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    DumpedTokens::Decode(token, type);
    token.extent = length;
    // Its pointer and size apart, as Decode has just stored them.
    if (role.kind == TokenRole::Kind::Key) key_ = Bytes(token.data.data(), token.data.size());
    if (role.kind == TokenRole::Kind::RawPayload) {
      inPayload_ = true;
      payloadStart_ = offset + length - static_cast<std::int32_t>(token.data.size());
    }
    const bool opens = role.kind == TokenRole::Kind::Message || token.IsOpening();
    if (measured_) {
      if (opens) token.extent = measuredExtent(openings_++, offset);
      writer_.Token(token);
      return;
    }
    // Where the open containers and the message end, as the walk ahead
    // finds them: a raw payload's message ends with the payload.
    lastEnd_ = offset + length;
    if (!inPayload_ || role.kind == TokenRole::Kind::RawPayload) messageEnd_ = lastEnd_;
    if (flat_) {
      // An element of the flat array, which holds no opening.
      assert(!opens);
      writer_.Token(token);
      return;
    }
    if (opens) {
      ++openings_;
      held_.HoldOpening();
    } else if (!held_.Empty() || headHeld_) {
      held_.Hold();
    } else {
      writer_.Token(token);
    }
  }
  // A head in its usual form: held as one, its lines written by the
  // writer in one go once the message's extent is known.
  void UsualHead(std::int32_t offset, std::int32_t topicSize, std::int32_t timestampSize,
                 const MessageHead& head) {
    // The last message's end released every line it held.
    assert(measured_ || held_.Empty());
    ++message_;
    inPayload_ = false;
    head_ = {offset, topicSize, timestampSize, message_, 0, head};
    lastEnd_ = head_.End();
    messageEnd_ = lastEnd_;
    if (measured_) {
      head_.extent = measuredExtent(openings_++, offset);
      writer_.UsualHead(head_);
      return;
    }
    ++openings_;
    headHeld_ = true;
  }
  void CloseContainer(bool /*isMap*/, std::int32_t /*depth*/) { close(lastEnd_); }
  void CutContainer(bool /*isMap*/) { close(lastEnd_); }
  void EndMessage(const MessageHead& /*head*/) {
    if (flat_) {
      flat_ = false;
      return;
    }
    if (!headHeld_) {
      close(messageEnd_);
      return;
    }
    head_.extent = messageEnd_ - head_.offset;
    releaseHead();
    release();
  }
  void EndFrame(const ContainerStack& /*open*/) {
    if (!held_.Empty() || headHeld_) measure();
  }
  void CloseAfterOutOfMemory(const ContainerStack& /*open*/) { measure(); }

  // An extension or a (never used) code, which the walk leaves in place.
  void UnreadToken(std::int32_t offset, TokenRole role) {
    measure();
    DumpedToken token;
    describe(token, offset, role);
    token.bytes = DumpedTokens::UnreadBytes(frame_, static_cast<std::size_t>(offset));
    token.value = DumpedToken::Value::NotRead;
    token.extent = static_cast<std::int32_t>(token.bytes.size());
    writer_.Token(token);
  }
  void PayloadNotRead(std::int32_t offset, std::int32_t length) {
    measure();
    writer_.NotRead(offset, length, 2);
  }
  void PayloadFailure(std::int32_t offset) { failure_ = offset; }

 private:
  // The innermost held opening ends at `end`; the held lines go out when
  // it was the last one open.
  // A held head is the outermost opening: its message's end releases it.
  void close(std::int32_t end) {
    if (!measured_ && held_.Close(end) && !headHeld_) release();
  }
  void releaseHead() {
    writer_.UsualHead(head_);
    headHeld_ = false;
  }
  void release() {
    for (const DumpedToken& token : held_.Tokens()) writer_.Token(token);
    held_.Clear();
  }
  // From here to the frame's end, the extents come from the walk ahead,
  // which reads an error, a token met again or a budget spent as the walk
  // does; the held lines take theirs from it and go out. A clean walk never
  // spends the budget: each token it hears is a range of bytes of its own in
  // the frame or in a payload within it.
  void measure() {
    if (measured_) return;
    measured_ = true;
    flat_ = false;
    extents_.Measure(frame_);
    std::size_t opening = openings_ - held_.Openings().size();
    if (headHeld_) {
      head_.extent = measuredExtent(opening - 1, head_.offset);
      releaseHead();
    }
    const std::span<DumpedToken> tokens = held_.Tokens();
    for (const std::uint32_t at : held_.Openings()) {
      tokens[at].extent = measuredExtent(opening++, tokens[at].offset);
    }
    release();
  }
  // A message too long to hold whose value is a flat array (FlatArray),
  // as the array data types have: the array's end, which is its message's,
  // from its structure; the held lines go out, and the array's others as
  // they come until the message ends. False for any other message.
  bool releaseFlatArray() {
    if (measured_ || inPayload_) return false;
    const std::span<DumpedToken> tokens = held_.Tokens();
    const std::span<const std::uint32_t> openings = held_.Openings();
    // The held openings: the message's, unless its head is held as one,
    // then its value's.
    const std::size_t head = headHeld_ ? 0 : 1;
    if (openings.size() != head + 1) return false;
    DumpedToken& array = tokens[openings[head]];
    if (array.role.kind != TokenRole::Kind::Value || array.value != DumpedToken::Value::Array) return false;
    const auto start = static_cast<std::size_t>(array.offset);
    const std::size_t size = FlatArray::Size(frame_.subspan(start));
    if (size == 0) return false;
    const auto end = static_cast<std::int32_t>(start + size);
    array.extent = end - array.offset;
    if (headHeld_) {
      head_.extent = end - head_.offset;
      releaseHead();
    } else {
      tokens[openings[0]].extent = end - tokens[openings[0]].offset;
    }
    release();
    flat_ = true;
    return true;
  }
  std::int32_t measuredExtent(std::size_t opening, std::int32_t offset) const {
    const std::int32_t end = extents_.EndOf(opening);
    return end < 0 ? end : end - offset;
  }

  // Where the token stands: the message it is in, its depth, its place in
  // the payload.
  void describe(DumpedToken& token, std::int32_t offset, TokenRole role) {
    using Kind = TokenRole::Kind;
    // Only what every line reads is set here; the value's members are set
    // by its kind.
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
  }

  Writer& writer_;
  Bytes frame_;
  TokenExtents extents_;
  HeldTokens held_;
  UsualHeadTokens head_{};
  bool headHeld_ = false;     // head_, before every held token
  bool measured_ = false;     // the rest of the frame by the walk ahead
  bool flat_ = false;         // the rest of this message's flat array
  std::size_t openings_ = 0;  // of the frame so far
  std::int32_t lastEnd_ = 0;  // of the last token heard
  std::int32_t messageEnd_ = 0;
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

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "input/capture/capture_events.h"
#include "input/har_reader.h"
#include "input/packet_text.h"
#include "render/message_origin.h"
#include "walk/message_head.h"
#include "walk/selection.h"
#include "walk/walk_error.h"

namespace wirepeek {

// Any renderer, printing only the messages that `selection` takes. The
// message loop asks Judge after each head and mutes the events of a message
// not taken, so that this renderer sees only what prints. Errors outside a
// message and status lines always print. With -l, a packet's separator
// waits until something of that packet prints.
template <typename Inner>
class SelectingRenderer : public Inner {
 public:
  template <typename... Args>
  explicit SelectingRenderer(const Selection& selection, Args&&... args)
      : Inner(std::forward<Args>(args)...), selection_(selection) {}

  [[gnu::always_inline]] Selection::Verdict Judge(const MessageHead& head) const {
    return selection_.Judge(head);
  }

  void BeginLine(std::uint64_t lineNumber) { pendingLine_ = lineNumber; }
  void BeginFields(std::span<const std::string_view> fields) {
    pendingFields_ = fields;
    fieldsPending_ = true;
  }
  // With --pcap, a packet's separator waits too; reports and errors of the
  // capture belong to no message and always print.
  void BeginCapturePacket(const CaptureContext& context) {
    pendingCapture_ = context;
    capturePending_ = true;
  }
  void EndCapturePacket() {
    capturePending_ = false;
    Inner::EndCapturePacket();
  }
  void Report(const CaptureContext& context, const CaptureReport& report) {
    flushLine();
    Inner::Report(context, report);
  }
  void CaptureError(const CaptureContext* context, std::string_view message, std::uint64_t position) {
    flushLine();
    Inner::CaptureError(context, message, position);
  }
  // With --har, a message's separator waits too; a message the browser
  // could not have written belongs to no message of the protocol.
  void BeginExportMessage(const MessageOrigin& origin) { pendingOrigin_ = origin; }
  void ExportProblem(HarProblem problem) {
    flushLine();
    Inner::ExportProblem(problem);
  }
  void FieldMissing(std::size_t field) {
    flushLine();
    Inner::FieldMissing(field);
  }
  void BeginMessage(const MessageHead& head) {
    flushLine();
    Inner::BeginMessage(head);
  }
  void Error(const WalkError& error) {
    flushLine();
    Inner::Error(error);
  }
  void StatusLine(DecodeFailure failure) {
    flushLine();
    Inner::StatusLine(failure);
  }

 private:
  void flushLine() {
    if (pendingOrigin_) [[unlikely]] {
      Inner::BeginExportMessage(*pendingOrigin_);
      pendingOrigin_.reset();
    }
    if (capturePending_) [[unlikely]] {
      Inner::BeginCapturePacket(pendingCapture_);
      capturePending_ = false;
    }
    if (fieldsPending_) [[unlikely]] {
      Inner::BeginFields(pendingFields_);
      fieldsPending_ = false;
    }
    if (!pendingLine_) [[likely]]
      return;
    Inner::BeginLine(*pendingLine_);
    pendingLine_.reset();
  }

  const Selection& selection_;
  std::optional<std::uint64_t> pendingLine_;
  // With --field: into the line, valid while its packet prints.
  std::span<const std::string_view> pendingFields_;
  bool fieldsPending_ = false;
  CaptureContext pendingCapture_;
  bool capturePending_ = false;
  std::optional<MessageOrigin> pendingOrigin_;
};

}  // namespace wirepeek

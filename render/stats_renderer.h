#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "base/bytes.h"
#include "input/capture/capture_events.h"
#include "input/har_reader.h"
#include "input/packet_text.h"
#include "render/message_origin.h"
#include "render/stats_report.h"
#include "render/traffic_stats.h"
#include "text/text_forms.h"
#include "walk/container_stack.h"
#include "walk/ignored_walk_events.h"
#include "walk/message_head.h"
#include "walk/walk_error.h"

namespace wirepeek {

// --stats: counts the walk's messages per topic instead of printing them,
// and prints the statistics once the input is read (Finish). Values are
// read by the walk as ever, and nothing of them is kept: memory grows with
// the topics, not the messages. The walk does not depend on the sink,
// which only the report at the end writes to: one walk serves every sink.
class StatsRenderer : public IgnoredWalkEvents {
 public:
  template <typename Sink>
  StatsRenderer(Sink& sink, StatsForm form)
      : print_([&sink, form](const TrafficStats& stats) { WriteStats(sink, stats, form); }) {}

  void BeginLine(std::uint64_t /*lineNumber*/) {}
  void BeginFields(std::span<const std::string_view> /*fields*/) {}
  // With --pcap: each binary message is a packet; reports count nothing,
  // and an error of the capture is an error line.
  void BeginCapturePacket(const CaptureContext& /*context*/) {}
  void EndCapturePacket() {}
  void Report(const CaptureContext& /*context*/, const CaptureReport& /*report*/) {}
  void CaptureError(const CaptureContext* /*context*/, std::string_view /*message*/,
                    std::uint64_t /*position*/) {
    ++stats_.totals.errors;
  }
  // With --har: each message is a packet; one the browser could not have
  // written counts as a status line.
  void BeginExportMessage(const MessageOrigin& /*origin*/) {}
  void ExportProblem(HarProblem /*problem*/) { StatusLine({}); }
  // A line without its packet's field counts as a status line.
  void FieldMissing(std::size_t /*field*/) { StatusLine({}); }
  void StatusLine(DecodeFailure /*failure*/) {
    ++stats_.totals.statusLines;
    ++stats_.totals.packets;
  }
  std::uint64_t ErrorLines() const { return stats_.totals.errors + stats_.totals.statusLines; }

  void BeginMessage(const MessageHead& head) {
    if (topic_ == nullptr || topicId_ != head.topicId) {
      topic_ = &stats_.topics[head.topicId];
      topicId_ = head.topicId;
    }
    topic_->AddMessage(head.timestamp, head.dataType);
    ++stats_.totals.messages;
    start_ = head.offset;
    inMessage_ = true;
  }
  // Where the message's value ended, before EndMessage.
  void ValueEnd(std::int32_t offset) { end_ = offset; }
  void EndMessage(const MessageHead& /*head*/) { endMessage(end_); }
  // Nothing is printed before the end: nothing is left open.
  void CloseAfterOutOfMemory(const ContainerStack& /*open*/) {}
  void EndFrame(const ContainerStack& /*open*/) {
    // A message that a fatal error cut short was read up to that error.
    if (inMessage_) endMessage(end_);
    ++stats_.totals.packets;
  }
  void Error(const WalkError& error) {
    ++stats_.totals.errors;
    if (!inMessage_) return;
    ++topic_->errors;
    end_ = error.offset;
  }
  // After the last packet.
  void Finish() { print_(stats_); }

 private:
  void endMessage(std::int64_t end) {
    const std::uint64_t bytes = static_cast<std::uint64_t>(end - start_);
    topic_->bytes += bytes;
    stats_.totals.bytes += bytes;
    inMessage_ = false;
  }

  std::function<void(const TrafficStats&)> print_;
  TrafficStats stats_;
  // The topic of the last message: runs of one topic look it up once.
  TopicStats* topic_ = nullptr;
  std::int64_t topicId_ = 0;
  std::int64_t start_ = 0;
  std::int64_t end_ = 0;
  bool inMessage_ = false;
};

}  // namespace wirepeek

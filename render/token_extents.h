#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/bytes.h"
#include "msgpack/message_pack_reader.h"
#include "walk/ignored_walk_events.h"
#include "walk/message_head.h"
#include "walk/message_loop.h"
#include "walk/token_role.h"
#include "walk/walk_error.h"

namespace wirepeek {

// Where each message and each non-empty container ends, as far as the walk
// reads it: found by walking the frame once ahead of the dump, which then
// shows a container's whole extent on the line of its header, where it
// cannot hold the message's lines until its end. The walk is the same both
// times, so the openings come in the same order.
class TokenExtents {
 public:
  // An extent that a fatal error cut short.
  static constexpr std::int32_t kCut = -1;
  // One that the walk ahead did not reach.
  static constexpr std::int32_t kUnmeasured = -2;

  void Measure(Bytes frame) {
    ends_.clear();
    open_.clear();
    unmeasured_ = false;
    // A walk reads each byte once but may meet a token it cannot read, or
    // report an error, for every element of a vast array: the walk ahead
    // stops after as many reports as the frame has bytes, many times over,
    // so that the dump begins at once and the rest goes unmeasured.
    Recorder recorder(*this, 8 * frame.size() + 4096);
    MessagePackReader reader(frame);
    try {
      MessageLoop<Recorder>(recorder).ReadBytes(reader);
    } catch (const BudgetSpent&) {
      for (const std::size_t open : open_) ends_[open] = kUnmeasured;
      unmeasured_ = true;
    }
  }
  // The end of the opening `index` of the walk, from 0.
  std::int32_t EndOf(std::size_t index) const {
    if (index < ends_.size()) return ends_[index];
    return unmeasured_ ? kUnmeasured : kCut;
  }

 private:
  struct BudgetSpent {};

  class Recorder : public IgnoredWalkEvents {
   public:
    Recorder(TokenExtents& extents, std::size_t budget) : extents_(extents), budget_(budget) {}

    void Error(const WalkError& /*error*/) { spend(); }
    void Token(std::int32_t offset, std::int32_t length, TokenRole role, MessagePackType /*type*/) {
      spend();
      lastEnd_ = offset + length;
      if (role.kind == TokenRole::Kind::Message) {
        inPayload_ = false;
        open();
      }
      if (role.kind == TokenRole::Kind::RawPayload) inPayload_ = true;
      if (!inPayload_ || role.kind == TokenRole::Kind::RawPayload) frameEnd_ = lastEnd_;
    }
    void UnreadToken(std::int32_t /*offset*/, TokenRole /*role*/) { spend(); }
    void PayloadNotRead(std::int32_t /*offset*/, std::int32_t /*length*/) {}
    void PayloadFailure(std::int32_t /*offset*/) {}

    void OpenContainer(bool /*isMap*/, std::int32_t count) {
      if (count > 0) open();
    }
    void CloseContainer(bool /*isMap*/, std::int32_t /*depth*/) { close(lastEnd_); }
    void CutContainer(bool /*isMap*/) { close(lastEnd_); }
    // A raw payload's message ends with the payload, whatever was read of it.
    void EndMessage(const MessageHead& /*head*/) { close(frameEnd_); }

   private:
    void spend() {
      if (budget_-- == 0) throw BudgetSpent{};
    }
    void open() {
      extents_.open_.push_back(extents_.ends_.size());
      extents_.ends_.push_back(kCut);
    }
    void close(std::int32_t end) {
      std::vector<std::size_t>& open = extents_.open_;
      if (open.empty()) return;
      extents_.ends_[open.back()] = end;
      open.pop_back();
    }

    TokenExtents& extents_;
    std::size_t budget_;
    std::int32_t lastEnd_ = 0;
    std::int32_t frameEnd_ = 0;
    bool inPayload_ = false;
  };

  // Kept from frame to frame, so that they grow only with the largest.
  std::vector<std::int32_t> ends_;
  std::vector<std::size_t> open_;  // indices into ends_, innermost last
  bool unmeasured_ = false;
};

}  // namespace wirepeek

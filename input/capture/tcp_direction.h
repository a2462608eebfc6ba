#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "base/bytes.h"
#include "input/capture/tcp_segment.h"

namespace wirepeek {

// One direction of a TCP connection, put back in order: bytes go on as
// soon as they follow the bytes before them; retransmitted and overlapping
// bytes go on once; segments ahead of a hole wait for it. Positions count
// the direction's bytes from its first (0). `Out` takes Data(Bytes) for
// bytes in order and Lost(position) once, when bytes can no longer come:
// the direction then stops.
class TcpDirection {
 public:
  // The most bytes held ahead of a hole before the hole counts as lost.
  static constexpr std::size_t kMaxPending = std::size_t{16} * 1024 * 1024;

  template <typename Out>
  void Segment(const TcpSegment& segment, Out& out) {
    if (stopped_) return;
    std::uint32_t first = segment.sequence;
    if ((segment.flags & TcpSegment::kSyn) != 0) {
      // The SYN takes the sequence number before the first byte.
      ++first;
      if (!started_) next_ = first;
      started_ = true;
    }
    if (!started_) {
      // A capture begun mid-connection: its first segment is byte 0.
      started_ = true;
      next_ = first;
    }
    if ((segment.flags & TcpSegment::kFin) != 0 && !segment.cut) {
      finSeen_ = true;
      fin_ = first + static_cast<std::uint32_t>(segment.payload.size());
    }
    if (segment.payload.empty() && !segment.cut) return;
    const auto ahead = static_cast<std::int32_t>(first - next_);
    if (ahead > 0) {
      Hold(position_ + static_cast<std::uint32_t>(ahead), segment.payload, segment.cut);
      if (pendingBytes_ > kMaxPending) Lose(out);
      return;
    }
    const auto skip = static_cast<std::size_t>(-static_cast<std::int64_t>(ahead));
    if (skip >= segment.payload.size()) return;
    Deliver(segment.payload.subspan(skip), out);
    if (stopped_) return;
    if (segment.cut) {
      Lose(out);
      return;
    }
    Drain(out);
  }

  // The peer acknowledges bytes up to `acknowledgement`: those it got that
  // the capture does not hold are lost.
  template <typename Out>
  void Acknowledged(std::uint32_t acknowledgement, Out& out) {
    if (!started_ || stopped_) return;
    const auto beyond = static_cast<std::int32_t>(acknowledgement - next_);
    if (beyond <= 0) return;
    // The FIN takes one sequence number of its own.
    if (beyond == 1 && finSeen_ && fin_ == next_) return;
    Lose(out);
  }

  // The capture has ended: bytes still held wait behind a hole for good.
  template <typename Out>
  void Finish(Out& out) {
    if (stopped_) return;
    if (!pending_.empty() || (finSeen_ && static_cast<std::int32_t>(fin_ - next_) > 0)) Lose(out);
  }

  // No more bytes of this direction are wanted; what it holds is freed.
  void Stop() {
    stopped_ = true;
    pending_.clear();
    pendingBytes_ = 0;
  }
  bool stopped() const { return stopped_; }
  // Every byte up to the FIN has come.
  bool ended() const { return finSeen_ && next_ == fin_; }
  std::uint64_t position() const { return position_; }

 private:
  struct Held {
    std::vector<std::uint8_t> bytes;
    bool cut;
  };

  template <typename Out>
  void Deliver(Bytes bytes, Out& out) {
    position_ += bytes.size();
    next_ += static_cast<std::uint32_t>(bytes.size());
    out.Data(bytes);
  }
  template <typename Out>
  void Lose(Out& out) {
    const std::uint64_t at = position_;
    Stop();
    out.Lost(at);
  }
  void Hold(std::uint64_t at, Bytes bytes, bool cut) {
    Held& held = pending_[at];
    // Of two segments at one place, the longer one stays.
    if (held.bytes.size() > bytes.size() || (!held.bytes.empty() && held.bytes.size() == bytes.size()))
      return;
    pendingBytes_ += bytes.size() - held.bytes.size();
    held.bytes.assign(bytes.begin(), bytes.end());
    held.cut = cut;
  }
  // Hands on the held segments that the bytes in order have reached.
  template <typename Out>
  void Drain(Out& out) {
    while (!stopped_ && !pending_.empty() && pending_.begin()->first <= position_) {
      const auto node = pending_.extract(pending_.begin());
      const Held& held = node.mapped();
      pendingBytes_ -= held.bytes.size();
      assert(node.key() <= position_);
      const std::uint64_t skip = position_ - node.key();
      if (skip >= held.bytes.size()) continue;
      Deliver(Bytes(held.bytes).subspan(static_cast<std::size_t>(skip)), out);
      if (held.cut && !stopped_) Lose(out);
    }
  }

  bool started_ = false;
  bool stopped_ = false;
  bool finSeen_ = false;
  std::uint32_t next_ = 0;  // the sequence number of the next byte in order
  std::uint32_t fin_ = 0;   // the FIN's sequence number, once seen
  std::uint64_t position_ = 0;
  std::map<std::uint64_t, Held> pending_;
  std::size_t pendingBytes_ = 0;
};

}  // namespace wirepeek

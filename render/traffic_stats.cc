/*
 * Gathers counts and timestamp intervals per topic and joins those of consecutive runs. A topic's
 * first message only sets the start; each later one adds an interval from `last`. A merge adds the
 * one interval neither run saw, so runs must be merged in input order.
 */
#include "render/traffic_stats.h"

#include "walk/data_type.h"

namespace wirepeek {

std::size_t TopicStats::TypeSlot(std::uint8_t code) {
  if (code <= 5) return code;
  // Closes the gap after 5: code 16 takes slot 6 and 20 takes slot 10, leaving 11 for invalid
  // codes.
  if (code >= 16 && code <= 20) return code - 10U;
  return kTypeSlots - 1;
}

std::string_view TopicStats::SlotName(std::size_t slot) {
  if (slot == kTypeSlots - 1) return "invalid";
  return DataTypes::NameOf(static_cast<std::uint8_t>(slot <= 5 ? slot : slot + 10));
}

void TopicStats::AddMessage(std::int64_t ticks, std::uint8_t code) {
  ++types[TypeSlot(code)];
  if (messages++ == 0) {
    first = ticks;
  } else {
    // Widened before subtracting, so it cannot overflow; a timestamp below `last` gives a negative
    // interval.
    AddInterval(TickSum(ticks) - last, ticks);
  }
  last = ticks;
}

void TopicStats::AddInterval(TickSum interval, std::int64_t end) {
  if (intervals == 0 || interval < minInterval) minInterval = interval;
  // Strict, so a tie keeps the earlier end.
  if (intervals == 0 || interval > maxInterval) {
    maxInterval = interval;
    maxIntervalEnd = end;
  }
  ++intervals;
  intervalSum += interval;
  if (interval < 0) ++backwards;
}

void TopicStats::Merge(const TopicStats& later) {
  if (later.messages == 0) return;
  if (messages == 0) {
    *this = later;
    return;
  }
  // The interval across the seam, then the later run's in their order.
  AddInterval(TickSum(later.first) - last, later.first);
  // After a single message the later extremes are still their initial 0, not measurements.
  if (later.intervals > 0) {
    if (later.minInterval < minInterval) minInterval = later.minInterval;
    if (later.maxInterval > maxInterval) {
      maxInterval = later.maxInterval;
      maxIntervalEnd = later.maxIntervalEnd;
    }
    intervals += later.intervals;
    intervalSum += later.intervalSum;
    backwards += later.backwards;
  }
  messages += later.messages;
  for (std::size_t slot = 0; slot < kTypeSlots; ++slot) types[slot] += later.types[slot];
  bytes += later.bytes;
  errors += later.errors;
  last = later.last;
}

void TrafficTotals::Merge(const TrafficTotals& later) {
  packets += later.packets;
  messages += later.messages;
  bytes += later.bytes;
  errors += later.errors;
  statusLines += later.statusLines;
}

void TrafficStats::Merge(const TrafficStats& later) {
  // A topic new here starts empty and takes the later statistics whole.
  for (const auto& [topic, stats] : later.topics) topics[topic].Merge(stats);
  totals.Merge(later.totals);
}

}  // namespace wirepeek

#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string_view>

namespace wirepeek {

// Exact sums of tick differences: a difference of two 64-bit timestamps
// needs 65 bits, and a sum of them more.
__extension__ using TickSum = __int128;

// What --stats counts of one topic, in input order. Only counts and sums,
// so that the statistics of consecutive runs merge into those of one.
struct TopicStats {
  // The valid data type codes, then one slot for all invalid ones.
  static constexpr std::size_t kTypeSlots = 12;
  static std::size_t TypeSlot(std::uint8_t code);
  static std::string_view SlotName(std::size_t slot);

  std::uint64_t messages = 0;
  std::array<std::uint64_t, kTypeSlots> types{};
  std::uint64_t bytes = 0;
  std::uint64_t errors = 0;  // error lines inside its messages
  // Timestamps as signed ticks, and the intervals between consecutive ones.
  std::int64_t first = 0;
  std::int64_t last = 0;
  std::uint64_t intervals = 0;
  TickSum intervalSum = 0;
  TickSum minInterval = 0;
  TickSum maxInterval = 0;
  std::int64_t maxIntervalEnd = 0;  // the timestamp that ended the first largest interval
  std::uint64_t backwards = 0;

  // A message of this topic at `ticks`, with its data type code.
  void AddMessage(std::int64_t ticks, std::uint8_t code);
  // `later` came after everything counted here.
  void Merge(const TopicStats& later);

 private:
  void AddInterval(TickSum interval, std::int64_t end);
};

// Counts over the whole run.
struct TrafficTotals {
  std::uint64_t packets = 0;  // non-blank lines, or frames
  std::uint64_t messages = 0;
  std::uint64_t bytes = 0;
  std::uint64_t errors = 0;  // error lines, inside messages or not
  std::uint64_t statusLines = 0;

  void Merge(const TrafficTotals& later);
};

struct TrafficStats {
  std::map<std::int64_t, TopicStats> topics;  // by topic id
  TrafficTotals totals;

  void Merge(const TrafficStats& later);
};

}  // namespace wirepeek

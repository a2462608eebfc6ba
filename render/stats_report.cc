/*
 * Turns per-topic traffic counts and the overall totals into text, either as tables of string
 * cells or as JSON Lines. The table path scans the topics twice, first to learn which data types
 * occur and then to fill one row each. Both forms draw on the same number helpers, but the table
 * shows times as durations and rounds rates, while the JSON keeps raw ticks and unrounded
 * fractions. Nothing is kept between calls; the statistics are only read.
 */
#include "render/stats_report.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "text/text_forms.h"
#include "walk/data_type.h"

namespace wirepeek {

namespace {

// Digits come out lowest first and are reversed at the end. Each digit is negated rather than the
// whole value, since the lowest value has no positive counterpart: -120 gives 0, 2, 1, then the
// sign, and reads back as "-120".
std::string Integer(TickSum value) {
  // The loop below yields no digits for zero.
  if (value == 0) return "0";
  const bool negative = value < 0;
  std::string digits;
  while (value != 0) {
    const auto digit = static_cast<int>(value % 10);
    digits += static_cast<char>('0' + (negative ? -digit : digit));
    value /= 10;
  }
  if (negative) digits += '-';
  return {digits.rbegin(), digits.rend()};
}

std::string Integer(std::uint64_t value) { return std::to_string(value); }

// A tick count in the duration form, when it fits one; else as ticks.
std::string Duration(TickSum ticks) {
  // Checked before the cast below, which would otherwise change the value.
  if (ticks < std::numeric_limits<std::int64_t>::min() || ticks > std::numeric_limits<std::int64_t>::max())
    return Integer(ticks) + " ticks";
  char text[TextForms::kMaxLength];
  const char* end = TextForms::FormatDuration(text, static_cast<std::int64_t>(ticks));
  return std::string(static_cast<const char*>(text), end);
}

// Shortest round-trip digits, or with `precision` significant ones.
// Shortest round-trip digits, in the program's float form, which JSON
// takes as a number.
std::string Real(double value) {
  char text[TextForms::kMaxLength];
  const char* end = TextForms::FormatDouble(text, value);
  return std::string(static_cast<const char*>(text), end);
}

// A rate for the table, to three decimals.
std::string Rounded(double value) {
  // Rounding comes before the split so that a carry reaches the whole part: 1.9996 becomes 2000
  // thousandths, then "2.000". The value must not be negative; Rate returns only positive ones.
  const auto thousandths = static_cast<std::int64_t>(std::llround(value * 1000));
  std::string text = std::to_string(thousandths / 1000) + ".";
  const std::string fraction = std::to_string(thousandths % 1000);
  // Restores the zeros that to_string drops: 1046 thousandths leave "46", padded to "1.046".
  return text + std::string(3 - fraction.size(), '0') + fraction;
}

// Messages per second of timestamp; none without a span forward.
std::optional<double> Rate(const TopicStats& topic) {
  // Widened before subtracting, so timestamps far apart cannot overflow.
  const TickSum span = TickSum(topic.last) - topic.first;
  if (topic.messages < 2 || span <= 0) return std::nullopt;
  // Counts the gaps, not the messages: 11 messages over 50,000,000 ticks are 10 gaps in 5 seconds,
  // a rate of 2.
  return static_cast<double>(static_cast<long double>(topic.messages - 1) * 1e7L /
                             static_cast<long double>(span));
}

std::optional<double> MeanInterval(const TopicStats& topic) {
  if (topic.intervals == 0) return std::nullopt;
  return static_cast<double>(static_cast<long double>(topic.intervalSum) /
                             static_cast<long double>(topic.intervals));
}

// Topic -1 carries RTT messages: their timestamps are no time series.
bool Timed(std::int64_t topic) { return topic != kRttTopic; }

}  // namespace

StatsTable TopicTable(const TrafficStats& stats) {
  // Collected over all topics first, because the header and every row must agree on the type
  // columns.
  std::array<bool, TopicStats::kTypeSlots> present{};
  for (const auto& [id, topic] : stats.topics) {
    for (std::size_t slot = 0; slot < present.size(); ++slot) present[slot] |= topic.types[slot] > 0;
  }
  StatsTable table;
  table.header = {"topic", "messages"};
  for (std::size_t slot = 0; slot < present.size(); ++slot) {
    if (present[slot]) table.header.emplace_back(TopicStats::SlotName(slot));
  }
  // The pushes below follow this order; a name added here needs its cell at the same place.
  for (const char* name : {"bytes", "errors", "first", "last", "span", "rate/s", "min interval",
                           "mean interval", "max interval", "backwards", "largest gap end"}) {
    table.header.emplace_back(name);
  }
  for (const auto& [id, topic] : stats.topics) {
    // The cast picks the signed overload, so topic -1 prints as such.
    std::vector<std::string> row = {Integer(TickSum(id)), Integer(topic.messages)};
    for (std::size_t slot = 0; slot < present.size(); ++slot) {
      // Tests the column, not this topic's count, so a type the topic lacks shows 0 and later
      // cells stay under their headings.
      if (present[slot]) row.push_back(Integer(topic.types[slot]));
    }
    row.push_back(Integer(topic.bytes));
    row.push_back(Integer(topic.errors));
    if (Timed(id)) {
      row.push_back(Duration(topic.first));
      row.push_back(Duration(topic.last));
      row.push_back(Duration(TickSum(topic.last) - topic.first));
      const std::optional<double> rate = Rate(topic);
      row.push_back(rate ? Rounded(*rate) : "");
      const bool any = topic.intervals > 0;
      row.push_back(any ? Duration(topic.minInterval) : "");
      row.push_back(any ? Duration(topic.intervalSum / static_cast<TickSum>(topic.intervals)) : "");
      row.push_back(any ? Duration(topic.maxInterval) : "");
      row.push_back(Integer(topic.backwards));
      row.push_back(any ? Duration(topic.maxIntervalEnd) : "");
    }
    // An untimed topic's row stops after its errors; empty cells fill it up, as WriteAligned
    // indexes each row by the header's columns.
    row.resize(table.header.size());
    table.rows.push_back(std::move(row));
  }
  return table;
}

StatsTable TotalsTable(const TrafficTotals& totals) {
  return {{"packets", "messages", "bytes", "errors", "status lines"},
          {{Integer(totals.packets), Integer(totals.messages), Integer(totals.bytes), Integer(totals.errors),
            Integer(totals.statusLines)}}};
}

std::string StatsJson(const TrafficStats& stats) {
  std::string json;
  // Writes its comma first, so an object must already hold a member. The value goes in unquoted,
  // which suits numbers and null.
  const auto field = [&json](std::string_view name, const std::string& value) {
    json += ",\"";
    json += name;
    json += "\":";
    json += value;
  };
  const auto optional = [](std::optional<double> value) {
    return value ? Real(*value) : std::string("null");
  };
  for (const auto& [id, topic] : stats.topics) {
    json += "{\"kind\":\"topic\",\"topic\":" + Integer(TickSum(id));
    field("messages", Integer(topic.messages));
    json += ",\"types\":{";
    // Zero counts are skipped, so the first type written can be in any slot and the comma cannot
    // depend on the index.
    bool following = false;
    for (std::size_t slot = 0; slot < TopicStats::kTypeSlots; ++slot) {
      if (topic.types[slot] == 0) continue;
      if (following) json += ',';
      following = true;
      json += '"';
      json += TopicStats::SlotName(slot);
      json += "\":" + Integer(topic.types[slot]);
    }
    json += '}';
    field("bytes", Integer(topic.bytes));
    field("errors", Integer(topic.errors));
    // An untimed topic lacks these keys altogether; a timed one without intervals has them, with
    // null for what cannot be computed.
    if (Timed(id)) {
      const bool any = topic.intervals > 0;
      field("first", Integer(TickSum(topic.first)));
      field("last", Integer(TickSum(topic.last)));
      field("span", Integer(TickSum(topic.last) - topic.first));
      field("rate", optional(Rate(topic)));
      field("intervals", Integer(topic.intervals));
      field("interval_sum", Integer(topic.intervalSum));
      field("interval_min", any ? Integer(topic.minInterval) : "null");
      field("interval_mean", optional(MeanInterval(topic)));
      field("interval_max", any ? Integer(topic.maxInterval) : "null");
      field("backwards", Integer(topic.backwards));
      field("largest_gap_end", any ? Integer(TickSum(topic.maxIntervalEnd)) : "null");
    }
    json += "}\n";
  }
  const TrafficTotals& totals = stats.totals;
  json += "{\"kind\":\"totals\",\"packets\":" + Integer(totals.packets);
  field("messages", Integer(totals.messages));
  field("bytes", Integer(totals.bytes));
  field("errors", Integer(totals.errors));
  field("status_lines", Integer(totals.statusLines));
  json += "}\n";
  return json;
}

}  // namespace wirepeek

#include "encode/compact_message.h"

#include <array>
#include <cstdint>
#include <optional>

namespace wirepeek {

namespace {

// After a member's opening quote: the field whose name, closing quote and
// colon come next, taken, or kFieldCount for "timestamp" (ignored), by a
// letter and a comparison or two; kFieldCount with nothing taken for any
// other name. Tests in the order of --json's members, rather than a switch:
// its jump is one that processors predict worse.
MessageField TakeKnownName(PlainScan& scan, bool& taken) {
  taken = true;
  const char first = scan.Peek();
  if (first == 'l' && scan.Take("line\":")) return kLine;
  if (first == 'k' && scan.Take("kind\":")) return kKind;
  if (first == 't') {
    if (scan.Take("topic\":")) return kTopic;
    if (scan.Take("timestamp\":")) return kFieldCount;
    if (scan.Take("ticks\":")) return kTicks;
    if (scan.Take("type\":")) return kType;
  }
  if (first == 'c' && scan.Take("code\":")) return kCode;
  if (first == 'v' && scan.Take("value\":")) return kValue;
  taken = false;
  return kFieldCount;
}

// After a member's opening quote: its field (kFieldCount for one that is
// ignored), its name and colon taken.
bool TakeName(PlainScan& scan, MessageField& field) {
  bool taken = false;
  field = TakeKnownName(scan, taken);
  if (taken) return true;
  std::string_view name;
  if (!scan.String(name) || !scan.Take(':')) return false;
  field = FieldOf(name);
  return true;
}

// A message line with its members in the order that --json writes them,
// every name a literal to compare: no name to look up, nor a member seen
// twice. False, `parts` untouched, at any other line, which the read of
// members in any order then takes from its start.
bool ReadInOrder(std::string_view line, bool grouped, MessageParts& parts, PlainScan::Scalar& value) {
  PlainScan scan(line);
  std::int64_t group = 0;
  if (scan.Take("{\"line\":")) {
    if (!scan.Integer(group) || !scan.Take(',')) return false;
  } else if (grouped || !scan.Take('{')) {
    return false;
  }
  std::string_view kindText;
  if (!scan.Take("\"kind\":\"") || !scan.String(kindText)) return false;
  const MessageKind kind = KindOf(kindText);
  // An error object's other members are the any-order read's.
  if (kind == MessageKind::Error || kind == MessageKind::Unknown) return false;
  std::int64_t topic = 0;
  std::int64_t ticks = 0;
  std::int64_t code = 0;
  std::string_view ignored;
  if (!scan.Take(",\"topic\":") || !scan.Integer(topic) || !scan.Take(",\"timestamp\":\"") ||
      !scan.String(ignored) || !scan.Take(",\"ticks\":") || !scan.Integer(ticks) ||
      !scan.Take(",\"code\":") || !scan.Integer(code))
    return false;
  std::optional<std::string_view> type;
  if (scan.Take(",\"type\":\"")) {
    if (!scan.String(ignored)) return false;
    type = ignored;
  }
  PlainScan::Scalar scalar{};
  if (!scan.Take(",\"value\":") || !scan.ReadScalar(scalar) || !scan.Take('}') || !scan.AtEnd()) return false;
  if (grouped) parts.group = group;
  parts.kindText = kindText;
  parts.kind = kind;
  parts.topic = topic;
  parts.ticks = ticks;
  parts.code = code;
  parts.type = type;
  value = scalar;
  return true;
}

}  // namespace

bool ReadCompactMessage(std::string_view line, bool grouped, MessageParts& parts, PlainScan::Scalar& value) {
  if (ReadInOrder(line, grouped, parts, value)) return true;
  using Kind = JsonTokens::Kind;
  PlainScan scan(line);
  if (!scan.Take('{')) return false;
  // The value of each field, where its bit in `given` is set: kinds, starts
  // and lengths apart, each stored and loaded whole, so that no load waits
  // for two stores.
  std::array<Kind, kFieldCount> kinds;
  std::array<const char*, kFieldCount> starts;
  std::array<std::size_t, kFieldCount> lengths;
  // The integer fields read as such, in the scan.
  std::array<std::int64_t, kFieldCount> integers;
  const auto text = [&](MessageField field) { return std::string_view(starts[field], lengths[field]); };
  unsigned given = 0;
  if (!scan.Take('}')) {
    do {
      MessageField field = kFieldCount;
      if (!scan.Take('"') || !TakeName(scan, field)) return false;
      if (field < kFieldCount && (given >> field & 1) != 0) return false;
      if (field == kLine || field == kTopic || field == kTicks || field == kCode) {
        if (!scan.Integer(integers[field])) return false;
      } else {
        PlainScan::Scalar scalar{};
        if (!scan.ReadScalar(scalar)) return false;
        if (field == kFieldCount) continue;
        kinds[field] = scalar.kind;
        starts[field] = scalar.text.data();
        lengths[field] = scalar.text.size();
      }
      given |= 1U << field;
    } while (scan.Take(','));
    if (!scan.Take('}')) return false;
  }
  if (!scan.AtEnd()) return false;

  const auto has = [&](MessageField field) { return (given >> field & 1) != 0; };
  if (grouped) {
    if (!has(kLine)) return false;
    parts.group = integers[kLine];
  }
  if (has(kInvalidUtf8) || !has(kKind) || kinds[kKind] != Kind::String) return false;
  parts.kindText = text(kKind);
  parts.kind = KindOf(parts.kindText);
  if (parts.kind == MessageKind::Error) return true;
  if (parts.kind == MessageKind::Unknown) return false;
  if (!has(kTopic) || !has(kTicks) || !has(kCode) || !has(kValue)) return false;
  parts.topic = integers[kTopic];
  parts.ticks = integers[kTicks];
  parts.code = integers[kCode];
  if (has(kType)) parts.type = kinds[kType] == Kind::String ? text(kType) : std::string_view();
  value = {kinds[kValue], text(kValue)};
  return true;
}

}  // namespace wirepeek

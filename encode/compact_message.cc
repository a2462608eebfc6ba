#include "encode/compact_message.h"

#include <array>
#include <cstdint>

namespace wirepeek {

std::optional<CompactMessage> ReadCompactMessage(std::string_view line, bool grouped) {
  using Kind = JsonTokens::Kind;
  if (!IsPlainText(line)) return std::nullopt;
  PlainScan scan(line);
  if (!scan.Take('{')) return std::nullopt;
  // The value of each field, where its bit in `given` is set.
  std::array<PlainScan::Scalar, kFieldCount> at;
  unsigned given = 0;
  if (!scan.Take('}')) {
    do {
      if (!scan.Take('"')) return std::nullopt;
      const std::optional<std::string_view> key = scan.String();
      if (!key || !scan.Take(':')) return std::nullopt;
      const std::optional<PlainScan::Scalar> value = scan.ReadScalar();
      if (!value) return std::nullopt;
      const MessageField field = FieldOf(*key);
      if (field == kFieldCount) continue;
      if ((given >> field & 1) != 0) return std::nullopt;
      given |= 1U << field;
      at[field] = *value;
    } while (scan.Take(','));
    if (!scan.Take('}')) return std::nullopt;
  }
  if (!scan.AtEnd()) return std::nullopt;

  const auto has = [&](MessageField field) { return (given >> field & 1) != 0; };
  const auto integer = [&](MessageField field, bool unsignedToo) -> std::optional<std::int64_t> {
    if (!has(field) || at[field].kind != Kind::Number) return std::nullopt;
    return IntegerOf(at[field].text, unsignedToo);
  };
  CompactMessage message{};
  MessageParts& parts = message.parts;
  if (grouped) {
    parts.group = integer(kLine, false);
    if (!parts.group) return std::nullopt;
  }
  if (has(kInvalidUtf8) || !has(kKind) || at[kKind].kind != Kind::String) return std::nullopt;
  parts.kind = at[kKind].text;
  if (parts.kind == "error") return message;
  if (parts.kind != "update" && parts.kind != "rtt request" && parts.kind != "rtt response")
    return std::nullopt;
  const std::optional<std::int64_t> topic = integer(kTopic, false);
  const std::optional<std::int64_t> ticks = integer(kTicks, true);
  const std::optional<std::int64_t> code = integer(kCode, false);
  if (!topic || !ticks || !code || !has(kValue)) return std::nullopt;
  parts.topic = *topic;
  parts.ticks = *ticks;
  parts.code = *code;
  if (has(kType)) parts.type = at[kType].kind == Kind::String ? at[kType].text : std::string_view();
  message.value = at[kValue];
  return message;
}

}  // namespace wirepeek

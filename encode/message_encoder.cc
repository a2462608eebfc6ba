#include "encode/message_encoder.h"

#include <array>
#include <cstring>
#include <vector>

#include "encode/error_text.h"
#include "encode/number_text.h"
#include "msgpack/message_pack_writer.h"
#include "walk/data_type.h"

namespace wirepeek {

namespace {

using Kind = JsonTokens::Kind;

// The members a message is made from, by name.
enum Field : std::uint8_t { kLine, kKind, kTopic, kTicks, kCode, kType, kValue, kInvalidUtf8, kFieldCount };
constexpr std::array<std::string_view, kFieldCount> kFieldNames = {
    "line", "kind", "topic", "ticks", "code", "type", "value", "invalid_utf8",
};

using ErrorText::Joined;

// The field a member name stands for, or kFieldCount: by its length and a
// letter first, then the whole name, compared in fixed-size loads.
Field FieldOf(std::string_view name) {
  const auto word = [&](std::string_view known) {
    std::uint32_t a;
    std::uint32_t b;
    std::memcpy(&a, name.data(), 4);
    std::memcpy(&b, known.data(), 4);
    return a == b;
  };
  switch (name.size()) {
    case 4:
      for (const Field field : {kLine, kKind, kCode, kType}) {
        if (word(kFieldNames[field])) return field;
      }
      return kFieldCount;
    case 5:
      for (const Field field : {kTopic, kTicks, kValue}) {
        if (word(kFieldNames[field]) && name[4] == kFieldNames[field][4]) return field;
      }
      return kFieldCount;
    default:
      return name == kFieldNames[kInvalidUtf8] ? kInvalidUtf8 : kFieldCount;
  }
}

}  // namespace

MessageEncoder::Outcome MessageEncoder::Encode(std::string_view line, std::string& frame) {
  Outcome outcome;
  if (!json_.Parse(line)) {
    outcome.error = json_.Error();
    return outcome;
  }
  const std::size_t before = frame.size();
  outcome.error = EncodeObject(outcome, frame);
  if (!outcome.error.empty()) {
    frame.resize(before);
    outcome.message = false;
  }
  return outcome;
}

std::string MessageEncoder::EncodeObject(Outcome& outcome, std::string& frame) {
  const std::vector<JsonTokens::Token>& tokens = json_.Tokens();
  if (tokens[0].kind != Kind::Object) return "not a JSON object";
  // The value token of each field, 0 where absent.
  std::array<std::uint32_t, kFieldCount> at{};
  for (std::uint32_t i = 1; i < tokens[0].end; i = tokens[i + 1].end) {
    const std::string_view name = json_.Text(tokens[i]);
    const Field field = FieldOf(name);
    if (field == kFieldCount) continue;
    if (at[field] != 0) return Joined({"duplicate \"", name, "\""});
    at[field] = i + 1;
  }
  // An integer field, in the signed or else the unsigned 64-bit range.
  const auto integer = [&](Field field, std::int64_t& value, bool unsignedToo) -> std::string {
    if (at[field] == 0) return Joined({"missing \"", kFieldNames[field], "\""});
    const JsonTokens::Token& token = tokens[at[field]];
    const std::string_view text = json_.Text(token);
    if (token.kind == Kind::Number) {
      // Each read takes only an integer's text.
      if (const std::optional<std::int64_t> small = NumberText::ReadInt64(text)) {
        value = *small;
        return {};
      }
      if (const std::optional<std::uint64_t> large = NumberText::ReadUInt64(text); large && unsignedToo) {
        value = static_cast<std::int64_t>(*large);
        return {};
      }
    }
    return Joined({"\"", kFieldNames[field], "\" is not a 64-bit integer"});
  };
  if (grouped_) {
    std::int64_t group = 0;
    if (std::string error = integer(kLine, group, false); !error.empty()) return error;
    outcome.group = group;
  }
  if (at[kKind] == 0) return "missing \"kind\"";
  const JsonTokens::Token& kindToken = tokens[at[kKind]];
  const std::string_view kind = json_.Text(kindToken);
  if (kindToken.kind != Kind::String) return "\"kind\" is not a string";
  if (kind == "error") return {};
  const bool update = kind == "update";
  const bool request = kind == "rtt request";
  if (!update && !request && kind != "rtt response")
    return Joined({"unknown kind \"", ErrorText::Excerpt(kind), "\""});

  std::int64_t topic = 0;
  std::int64_t ticks = 0;
  std::int64_t code = 0;
  if (std::string error = integer(kTopic, topic, false); !error.empty()) return error;
  if (std::string error = integer(kTicks, ticks, true); !error.empty()) return error;
  if (std::string error = integer(kCode, code, false); !error.empty()) return error;
  if (code < 0 || code > 0xff) return "\"code\" is not from 0 to 255";
  // RTT messages are those of topic -1, and a request is one at 0 ticks.
  if (update == (topic == kRttTopic))
    return Joined({"kind \"", kind, "\" with topic ", std::to_string(topic)});
  if (!update && request != (ticks == 0))
    return Joined({"kind \"", kind, "\" with ticks ", std::to_string(ticks)});
  const auto dataType = static_cast<std::uint8_t>(code);
  if (at[kType] != 0) {
    const JsonTokens::Token& type = tokens[at[kType]];
    const std::string_view name = DataTypes::NameOf(dataType);
    if (type.kind != Kind::String || name.empty() || json_.Text(type) != name)
      return Joined({"\"type\" does not name code ", std::to_string(code)});
  }
  if (at[kValue] == 0) return "missing \"value\"";

  std::vector<std::string> replaced;
  if (at[kInvalidUtf8] != 0) {
    const JsonTokens::Token& list = tokens[at[kInvalidUtf8]];
    bool strings = list.kind == Kind::Array;
    for (std::uint32_t i = at[kInvalidUtf8] + 1; strings && i < list.end; ++i) {
      strings = tokens[i].kind == Kind::String;
      replaced.emplace_back(json_.Text(tokens[i]));
    }
    if (!strings || !strings_.Reset(std::move(replaced)))
      return "\"invalid_utf8\" is not a list of Base64 strings";
  } else {
    strings_.Clear();
  }

  MessagePackWriter message(frame);
  message.ArrayHeader(4);
  message.Integer(topic);
  message.Unsigned(static_cast<std::uint64_t>(ticks));
  message.Unsigned(dataType);
  if (std::string error = values_.Encode(at[kValue], dataType, frame); !error.empty()) return error;
  outcome.message = true;
  return {};
}

}  // namespace wirepeek

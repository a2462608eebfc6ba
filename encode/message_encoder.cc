/*
 * Turns one JSON line into one MessagePack message at the end of the caller's frame. Encode()
 * tries the narrowest read first: usual_ does the whole job alone, ReadCompactMessage() fills a
 * MessageParts directly, and the remaining lines go through json_ and ReadParts(). The last two
 * ways meet in EncodeParts(), which checks the fields against each other before it writes. The
 * parts hold token indexes into json_ and views of text, so json_ and the line must stay as they
 * are until EncodeParts() returns.
 */
#include "encode/message_encoder.h"

#include <array>
#include <vector>

#include "encode/compact_message.h"
#include "encode/error_text.h"
#include "msgpack/message_pack_writer.h"
#include "walk/data_type.h"

namespace wirepeek {

namespace {

using Kind = JsonTokens::Kind;
using ErrorText::Joined;

}  // namespace

MessageEncoder::Outcome MessageEncoder::Encode(std::string_view line, std::string& frame,
                                               JsonTokens::Route route) {
  Outcome outcome;
  if (route == JsonTokens::Route::Any && usual_.Write(line, grouped_, outcome.group, frame)) {
    outcome.message = true;
    return outcome;
  }
  MessageParts parts;
  // A line in the compact form reads in one pass; any other through its
  // tokens.
  PlainScan::Scalar value{};
  if (route == JsonTokens::Route::Any && ReadCompactMessage(line, grouped_, parts, value)) {
    // The scalar becomes token 0 of json_, so index 0 is a real value here, unlike in ReadParts(),
    // where 0 marks an absent field.
    json_.HoldScalar(value.kind, value.text);
    parts.value = 0;
  } else if (parts = {}; !json_.Parse(line, route)) {
    outcome.error = json_.Error();
    return outcome;
  } else {
    outcome.error = ReadParts(parts);
  }
  // Set even for a bad line, so that PacketEncoder::Refused() can tell which group the line
  // belongs to.
  outcome.group = parts.group;
  // An error object leaves here with no error and no message: the line is accepted and appends
  // nothing.
  if (!outcome.error.empty() || parts.kind == MessageKind::Error) return outcome;
  const std::size_t before = frame.size();
  outcome.error = EncodeParts(parts, frame);
  if (!outcome.error.empty()) {
    // The head is appended before the value is encoded, so a bad value leaves part of a message
    // behind; earlier messages in the frame stay.
    frame.resize(before);
  } else {
    outcome.message = true;
  }
  return outcome;
}

// Finds the known fields in one walk, then checks them in a fixed order, so the error reported
// does not depend on the order of members in the line, save that a duplicate is reported first.
std::string MessageEncoder::ReadParts(MessageParts& parts) const {
  const std::vector<JsonTokens::Token>& tokens = json_.Tokens();
  if (tokens[0].kind != Kind::Object) return "not a JSON object";
  // The value token of each field, 0 where absent.
  std::array<std::uint32_t, kFieldCount> at{};
  // A key at i has its value at i + 1, and the value's end is the next key, so nested containers
  // are stepped over whole. In {"a":[1,2],"kind":"update"} the array is token 2 with end 5, and
  // token 5 is the key "kind".
  for (std::uint32_t i = 1; i < tokens[0].end; i = tokens[i + 1].end) {
    const std::string_view name = json_.Text(tokens[i]);
    const MessageField field = FieldOf(name);
    if (field == kFieldCount) continue;
    if (at[field] != 0) return Joined({"duplicate \"", name, "\""});
    at[field] = i + 1;
  }
  const auto integer = [&](MessageField field, std::int64_t& value, bool unsignedToo) -> std::string {
    if (at[field] == 0) return Joined({"missing \"", kFieldNames[field], "\""});
    const JsonTokens::Token& token = tokens[at[field]];
    if (token.kind == Kind::Number && ReadIntegerField(json_.Text(token), unsignedToo, value)) return {};
    return Joined({"\"", kFieldNames[field], "\" is not a 64-bit integer"});
  };
  // Read before the other fields, so that an error in one of those still carries the group.
  if (grouped_) {
    std::int64_t group = 0;
    if (std::string error = integer(kLine, group, false); !error.empty()) return error;
    parts.group = group;
  }
  if (at[kKind] == 0) return "missing \"kind\"";
  const JsonTokens::Token& kindToken = tokens[at[kKind]];
  if (kindToken.kind != Kind::String) return "\"kind\" is not a string";
  parts.kindText = json_.Text(kindToken);
  parts.kind = KindOf(parts.kindText);
  if (parts.kind == MessageKind::Error) return {};
  if (parts.kind == MessageKind::Unknown)
    return Joined({"unknown kind \"", ErrorText::Excerpt(parts.kindText), "\""});
  if (std::string error = integer(kTopic, parts.topic, false); !error.empty()) return error;
  // Ticks may use the full unsigned range: 18446744073709551615 is held as -1 and cast back in
  // EncodeParts().
  if (std::string error = integer(kTicks, parts.ticks, true); !error.empty()) return error;
  if (std::string error = integer(kCode, parts.code, false); !error.empty()) return error;
  if (at[kType] != 0) {
    const JsonTokens::Token& type = tokens[at[kType]];
    // A type that is no string must not pass for an absent one: the empty text makes EncodeParts()
    // refuse it.
    parts.type = type.kind == Kind::String ? json_.Text(type) : std::string_view();
  }
  if (at[kValue] != 0) parts.value = at[kValue];
  if (at[kInvalidUtf8] != 0) parts.invalidUtf8 = at[kInvalidUtf8];
  return {};
}

std::string MessageEncoder::EncodeParts(const MessageParts& parts, std::string& frame) {
  const bool update = parts.kind == MessageKind::Update;
  const bool request = parts.kind == MessageKind::RttRequest;
  // Must come before the cast to one byte below, which would turn 256 into 0.
  if (parts.code < 0 || parts.code > 0xff) return "\"code\" is not from 0 to 255";
  // RTT messages are those of topic -1, and a request is one at 0 ticks.
  if (update == (parts.topic == kRttTopic))
    return Joined({"kind \"", parts.kindText, "\" with topic ", std::to_string(parts.topic)});
  // Updates may have any ticks. A response at 0 ticks fails, as request is false while the
  // comparison with 0 is true.
  if (!update && request != (parts.ticks == 0))
    return Joined({"kind \"", parts.kindText, "\" with ticks ", std::to_string(parts.ticks)});
  const auto dataType = static_cast<std::uint8_t>(parts.code);
  if (parts.type) {
    const std::string_view name = DataTypes::NameOf(dataType);
    if (name.empty() || *parts.type != name)
      return Joined({"\"type\" does not name code ", std::to_string(parts.code)});
  }
  if (!parts.value) return "missing \"value\"";

  if (parts.invalidUtf8) {
    const std::vector<JsonTokens::Token>& tokens = json_.Tokens();
    const JsonTokens::Token& list = tokens[*parts.invalidUtf8];
    std::vector<std::string> replaced;
    bool strings = list.kind == Kind::Array;
    // Stops at the first element that is no string, so a nested container is never entered; for a
    // value that is no array the loop does not run.
    for (std::uint32_t i = *parts.invalidUtf8 + 1; strings && i < list.end; ++i) {
      strings = tokens[i].kind == Kind::String;
      replaced.emplace_back(json_.Text(tokens[i]));
    }
    if (!strings || !strings_.Reset(std::move(replaced)))
      return "\"invalid_utf8\" is not a list of Base64 strings";
  } else {
    // strings_ outlives the line, so the list of an earlier message must not reach this one's
    // value.
    strings_.Clear();
  }

  // The head's three integers joined first, then appended in one go.
  using Writer = MessagePackWriter;
  // MessagePack's short array form: high half 9, low half the count, here topic, ticks, data type
  // and value.
  constexpr std::uint8_t kFourElements = 0x94;
  std::array<char, 1 + 3 * Writer::kLongestInteger> head;
  head[0] = static_cast<char>(kFourElements);
  std::size_t size = 1;
  size += Writer::PutInteger(parts.topic, &head[size]);
  // Each Put returns the bytes it wrote, which places the next integer. Topic is written signed,
  // since it can be -1.
  size += Writer::PutUnsigned(static_cast<std::uint64_t>(parts.ticks), &head[size]);
  size += Writer::PutUnsigned(dataType, &head[size]);
  MessagePackWriter(frame).Formed(std::string_view(head.data(), size));
  return values_.Encode(*parts.value, dataType, frame);
}

}  // namespace wirepeek

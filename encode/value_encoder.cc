/*
 * Writes one parsed JSON value as MessagePack. Encode() holds the value's token to a scalar code
 * and writes that code's form; a raw code wraps the output of Generic() in a binary, and the
 * remaining codes take that output directly. Generic() follows the tokens' own kinds and turns two
 * special object shapes back into bytes. Success is an empty string and failure a message;
 * elements written before a failure are not taken back here. Strings draw on the replaced-strings
 * list as they are met, so values must be encoded in document order.
 */
#include "encode/value_encoder.h"

#include <span>

#include "encode/error_text.h"
#include "encode/number_text.h"
#include "input/base64.h"
#include "msgpack/message_pack_code.h"
#include "walk/data_type.h"

namespace wirepeek {

namespace {

using Kind = JsonTokens::Kind;

// Lets the switch run on the bare byte, so that a code outside the enum reaches the default case.
constexpr auto Code(DataType type) { return static_cast<std::uint8_t>(type); }

}  // namespace

std::string ValueEncoder::Encode(std::uint32_t index, std::uint8_t code, std::string& out) {
  MessagePackWriter writer(out);
  const JsonTokens::Token& token = json_.Tokens()[index];
  const std::string_view text = json_.Text(token);
  switch (code) {
    case Code(DataType::Boolean):
      if (token.kind != Kind::True && token.kind != Kind::False) return DoesNotFit(index, code);
      writer.Boolean(token.kind == Kind::True);
      return {};
    case Code(DataType::Float64):
    case Code(DataType::Float32): {
      const bool number =
          token.kind == Kind::Number || (token.kind == Kind::String && NumberText::IsSpecial(text));
      if (!number) return DoesNotFit(index, code);
      if (code == Code(DataType::Float64)) {
        const std::optional<double> value = NumberText::ReadDouble(text);
        if (!value) return DoesNotFit(index, code);
        writer.Float64(*value);
      } else {
        const std::optional<float> value = NumberText::ReadSingle(text);
        if (!value) return DoesNotFit(index, code);
        writer.Float32(*value);
      }
      return {};
    }
    // Signed range only: 9223372036854775808 does not fit here, while Generic() writes it as
    // unsigned.
    case Code(DataType::Int): {
      // The read takes only an integer's text.
      const std::optional<std::int64_t> value =
          token.kind == Kind::Number ? NumberText::ReadInt64(text) : std::nullopt;
      if (!value) return DoesNotFit(index, code);
      writer.Integer(*value);
      return {};
    }
    case Code(DataType::Str):
      if (token.kind != Kind::String) return DoesNotFit(index, code);
      writer.String(strings_.Original(text));
      return {};
    case Code(DataType::Raw): {
      // A binary's length comes before its bytes, so the value is first encoded on the side. In
      // the shortest forms 5 is the byte 05, and the binary c4 01 05. An error in the value leaves
      // the output untouched.
      payload_.clear();
      MessagePackWriter payload(payload_);
      std::string error = Generic(index, false, true, payload);
      if (!error.empty()) return error;
      if (payload_.size() > MessagePackWriter::kMaxLength) return "raw payload longer than 4 GiB";
      writer.Binary(Bytes(reinterpret_cast<const std::uint8_t*>(payload_.data()), payload_.size()));
      return {};
    }
    default:
      // The array codes, and codes that are no data type, whose value is
      // written as given.
      return Generic(index, code == Code(DataType::Float32Array), code != Code(DataType::StrArray), writer);
  }
}

// Tokens lie parent first, and MessagePack containers have a count in front and no end mark, so
// one flat pass does without recursion: [1,[2]] is four tokens, written as header 2, 1, header 1,
// 2. A token's end is the index just past all it contains.
std::string ValueEncoder::Generic(std::uint32_t index, bool preferSingle, bool floatStrings,
                                  MessagePackWriter& out) {
  const std::vector<JsonTokens::Token>& tokens = json_.Tokens();
  const std::uint32_t end = tokens[index].end;
  for (std::uint32_t i = index; i < end; ++i) {
    const JsonTokens::Token& token = tokens[i];
    const std::string_view text = json_.Text(token);
    switch (token.kind) {
      case Kind::Null:
        out.Nil();
        break;
      case Kind::False:
      case Kind::True:
        out.Boolean(token.kind == Kind::True);
        break;
      case Kind::Number:
        if (NumberText::IsInteger(text)) {
          // Signed is tried first, unsigned only for what lies above it: 18446744073709551615 is
          // still written, one more is an error.
          if (const std::optional<std::int64_t> value = NumberText::ReadInt64(text)) {
            out.Integer(*value);
          } else if (const std::optional<std::uint64_t> large = NumberText::ReadUInt64(text)) {
            out.Unsigned(*large);
          } else {
            return ErrorText::Joined({"integer out of the 64-bit range: ", ErrorText::Excerpt(text)});
          }
          break;
        }
        [[fallthrough]];
      case Kind::String:
        // A number gets here only by falling through, as no integer, and is a float whatever
        // floatStrings says.
        if (token.kind == Kind::Number || (floatStrings && NumberText::IsSpecial(text))) {
          const std::optional<NumberText::Float> value = NumberText::ReadFloat(text, preferSingle);
          if (!value)
            return ErrorText::Joined({"number out of the float64 range: ", ErrorText::Excerpt(text)});
          if (value->single) {
            out.Float32(value->float32);
          } else {
            out.Float64(value->float64);
          }
          break;
        }
        out.String(strings_.Original(text));
        break;
      // A key stays a string even where its text is that of a special float.
      case Kind::Key:
        out.String(strings_.Original(text));
        break;
      case Kind::Array:
        out.ArrayHeader(token.count);
        break;
      case Kind::Object:
        if (WriteBinary(&token, out) || WriteUnknown(&token, out)) {
          // The object's members are already written, so they are skipped; the loop's own step
          // adds the last one. For an object at 3 with its end at 6, i becomes 5, then 6.
          i = token.end - 1;
          break;
        }
        out.MapHeader(token.count);
        break;
    }
  }
  return {};
}

// The count is checked before the members are touched, as an empty object has no tokens of its own
// behind it. Text that does not decode gives false with nothing written, and the object becomes an
// ordinary map.
bool ValueEncoder::WriteBinary(const JsonTokens::Token* object, MessagePackWriter& out) {
  if (object->count != 1) return false;
  const JsonTokens::Token& key = object[1];
  const JsonTokens::Token& value = object[2];
  if (json_.Text(key) != "bin" || value.kind != Kind::String) return false;
  const std::string_view base64 = json_.Text(value);
  bytes_.resize(base64.size() / 4 * 3 + 3);
  const Base64DecodeResult decoded =
      DecodeBase64(std::span(reinterpret_cast<const std::uint8_t*>(base64.data()), base64.size()),
                   std::span(reinterpret_cast<std::uint8_t*>(bytes_.data()), bytes_.size()));
  if (decoded.status != OperationStatus::Done) return false;
  // The buffer is sized for the longest result, so the length must come from the decoder.
  out.Binary(Bytes(reinterpret_cast<const std::uint8_t*>(bytes_.data()), decoded.written));
  return true;
}

// Two members mean at least four tokens behind the object, so the references stay in range. They
// are the second key and its value only if the first value is a single token, which the check for
// a number ensures before their texts are read.
bool ValueEncoder::WriteUnknown(const JsonTokens::Token* object, MessagePackWriter& out) {
  if (object->count != 2) return false;
  const JsonTokens::Token& codeKey = object[1];
  const JsonTokens::Token& code = object[2];
  const JsonTokens::Token& formatKey = object[3];
  const JsonTokens::Token& format = object[4];
  if (json_.Text(codeKey) != "unknown" || code.kind != Kind::Number || json_.Text(formatKey) != "format" ||
      format.kind != Kind::String)
    return false;
  const std::optional<std::uint64_t> value = NumberText::ReadUInt64(json_.Text(code));
  // Without the limit, 256 would wrap to byte 0 in the cast below.
  if (!value || *value > 0xff) return false;
  const auto byte = static_cast<std::uint8_t>(*value);
  const MessagePackType type = MessagePackCode::TypeByCode[byte];
  if (type != MessagePackType::Unknown && type != MessagePackType::Extension) return false;
  // The name must agree with the code as well; otherwise the object is data that merely looks
  // alike, and stays a map.
  if (json_.Text(format) != MessagePackCode::NameByCode[byte]) return false;
  out.Byte(byte);
  return true;
}

// Only a number is quoted, as an excerpt; strings and containers are named by kind, which keeps
// the message short.
std::string ValueEncoder::DoesNotFit(std::uint32_t index, std::uint8_t code) const {
  const JsonTokens::Token& token = json_.Tokens()[index];
  std::string given;
  switch (token.kind) {
    case Kind::Null:
      given = "null";
      break;
    case Kind::False:
      given = "false";
      break;
    case Kind::True:
      given = "true";
      break;
    case Kind::Number:
      given = ErrorText::Excerpt(json_.Text(token));
      break;
    case Kind::String:
    case Kind::Key:
      given = "a string";
      break;
    case Kind::Array:
      given = "an array";
      break;
    case Kind::Object:
      given = "an object";
      break;
  }
  return ErrorText::Joined(
      {"value does not fit code ", std::to_string(code), " (", DataTypes::NameOf(code), "): ", given});
}

}  // namespace wirepeek

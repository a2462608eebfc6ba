#pragma once

#include <cstdint>
#include <string>

#include "encode/json_tokens.h"
#include "encode/replaced_strings.h"
#include "msgpack/message_pack_writer.h"

namespace wirepeek {

// A message's value, given as the JSON that --json shows for it, back in
// MessagePack by its data type code: the typed scalars in the type their
// code reads, raw payloads as bin around the MessagePack of the value, and
// every other code's value token by token (integers in their smallest
// form, floats at the width the code names).
class ValueEncoder {
 public:
  ValueEncoder(const JsonTokens& json, ReplacedStrings& strings) : json_(json), strings_(strings) {}

  // Appends the value that starts at token `index`; on failure, the
  // message, and `out` holds some of the value.
  std::string Encode(std::uint32_t index, std::uint8_t code, std::string& out);

 private:
  // Any value: floats at float 32 where `preferSingle` and the text allows,
  // the strings "NaN" and the infinities as floats where `floatStrings`.
  std::string Generic(std::uint32_t index, bool preferSingle, bool floatStrings, MessagePackWriter& out);
  // A {"bin": "<Base64>"} or {"unknown": CODE, "format": NAME} object, as
  // --json writes a binary or a token it does not read; false for a map.
  bool WriteBinary(const JsonTokens::Token* object, MessagePackWriter& out);
  bool WriteUnknown(const JsonTokens::Token* object, MessagePackWriter& out);
  // A typed scalar's error: the code's name and what was given.
  std::string DoesNotFit(std::uint32_t index, std::uint8_t code) const;

  const JsonTokens& json_;
  ReplacedStrings& strings_;
  std::string payload_;  // a raw payload's MessagePack, before it is wrapped
  std::string bytes_;    // a binary's decoded bytes
};

}  // namespace wirepeek

#pragma once

#include <cstdint>
#include <string>

#include "base/bytes.h"
#include "base/exception.h"
#include "msgpack/exceptions.h"
#include "msgpack/message_pack_type.h"

namespace wirepeek {

// A broken frame as the walk found it: what went wrong, the details that
// name it, and the reader's offset there. Each renderer phrases its own
// line from it; AppendMessage gives the text they share.
struct WalkError {
  enum class Kind : std::uint8_t {
    Raised,                // a read or a conversion raised `failure` (`code` for InvalidCode)
    UnexpectedToken,       // a token of type `token` where the walk cannot take it, in `context`
    WrongMessageLength,    // a message array of `count` elements
    InvalidDataType,       // data type `code`, which is none
    ExpectedRttTimestamp,  // an RTT message whose value of data type `code` is no time
  };
  // What the walk was reading when it met an unexpected token.
  enum class Context : std::uint8_t { MessageArray, String, Binary, Map, Array, Key };

  static WalkError Raised(const Exception& failure, std::int64_t offset) {
    return Raised(ReadFailure{failure.Kind(), failure.Code()}, offset);
  }
  static WalkError Raised(ReadFailure failure, std::int64_t offset) {
    return {Kind::Raised, failure.kind, {}, {}, failure.code, false, 0, {}, offset};
  }
  static WalkError Unexpected(MessagePackType token, Context context, std::int64_t offset) {
    return {Kind::UnexpectedToken, {}, token, context, 0, false, 0, {}, offset};
  }
  static WalkError WrongLength(std::int64_t count, std::int64_t offset) {
    return {Kind::WrongMessageLength, {}, {}, {}, 0, false, count, {}, offset};
  }
  static WalkError InvalidType(std::uint8_t code, std::int64_t offset) {
    return {Kind::InvalidDataType, {}, {}, {}, code, false, 0, {}, offset};
  }
  // `flag` is a boolean value, `text` a string's bytes; an array code needs neither.
  static WalkError NotATime(std::uint8_t code, bool flag, Bytes text, std::int64_t offset) {
    return {Kind::ExpectedRttTimestamp, {}, {}, {}, code, flag, 0, text, offset};
  }

  Kind kind;
  FailureKind failure;
  MessagePackType token;
  Context context;
  std::uint8_t code;
  bool flag;
  std::int64_t count;
  Bytes text;  // into the frame, valid while it is
  std::int64_t offset;
};

// The error's message: what the text output prints between "Error: " and
// " at ", and what JSON holds as "message". Bytes of a string go one
// character per byte.
void AppendMessage(const WalkError& error, std::string& out);

}  // namespace wirepeek

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "encode/json_tokens.h"
#include "encode/message_parts.h"
#include "encode/replaced_strings.h"
#include "encode/usual_message.h"
#include "encode/value_encoder.h"

namespace wirepeek {

// One line of the JSON Lines that --json writes, read back: a message
// object becomes its 4-element MessagePack message; error objects (also the
// Base64 and hex status objects) hold none. `code` decides the data type
// (`type` must agree), `ticks` the timestamp, and `topic` and `kind` must
// agree; fields that only describe where a message came from are ignored.
class MessageEncoder {
 public:
  // With `grouped` (-l), every object must name its input `line`.
  explicit MessageEncoder(bool grouped) : grouped_(grouped) {}

  struct Outcome {
    bool message = false;               // one was appended
    std::optional<std::int64_t> group;  // the object's "line", when grouped and readable
    std::string error;                  // not empty for a bad line; nothing was appended
  };
  // Route::Reader reads every line through the JSON reader's tokens, to
  // check that the quicker reads give the same outcome.
  Outcome Encode(std::string_view line, std::string& frame, JsonTokens::Route route = JsonTokens::Route::Any);
  // The usual line alone (see UsualMessage): true with its message
  // appended and its group set, false (nothing changed) where Encode() is
  // needed. A quicker first step than Encode(), which takes it too.
  bool EncodeUsual(std::string_view line, std::optional<std::int64_t>& group, std::string& frame) {
    return usual_.Write(line, grouped_, group, frame);
  }

 private:
  // The parts of the object whose tokens json_ holds, or its error (the
  // group is set once read).
  std::string ReadParts(MessageParts& parts) const;
  // Checks the parts against each other and appends the message, or the
  // error and some of the message.
  std::string EncodeParts(const MessageParts& parts, std::string& frame);

  bool grouped_;
  UsualMessage usual_;
  JsonTokens json_;
  ReplacedStrings strings_;
  ValueEncoder values_{json_, strings_};
};

}  // namespace wirepeek

#pragma once

#include <string>
#include <string_view>

#include "msgpack/message_pack_reader.h"
#include "msgpack/message_pack_type.h"

namespace wirepeek {

// The walk's reports of a broken frame, at the reader's offset.
struct ParseError {
  template <typename Renderer>
  static void parseError(const MessagePackReader& reader, Renderer& out, std::string_view message) {
    out.Error(message, reader.Offset());
  }

  // A token of a kind the walk cannot take here, named by its type.
  template <typename Renderer>
  static void reportUnexpected(const MessagePackReader& reader, Renderer& out, std::string_view suffix) {
    std::string message = "Unexpected ";
    message += NameOf(reader.PeekType());
    message += suffix;
    parseError(reader, out, message);
  }
};

}  // namespace wirepeek
